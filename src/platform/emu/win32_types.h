// Types, structures and constants of the Win32 subset, with the values that Win32 gives them.
// Only what the core, the emulation and its tests use is declared here.
#pragma once

#include "platform/native.h"

#include <cstddef>
#include <cstdint>

#if VORLA_NATIVE_WIN32
// Compiled for Windows (the emulated display presented on true-colour screens): the real types.
#include "platform/windows_headers.h"
#else

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = unsigned int;
using INT = int;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPINT = int*;
using LPDWORD = DWORD*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using SIZE_T = size_t;
using COLORREF = DWORD;
using ATOM = WORD;
using HANDLE = void*;
using HLOCAL = HANDLE;
using HGLOBAL = HANDLE;
using HGDIOBJ = void*;

// Gives each handle kind its own pointer type, so passing an HDC where an HWND is expected fails
// to compile. The struct is only a tag: the window table casts plain numbers such as 0x10000 to
// HWND, so a handle must never be dereferenced.
#define VORLA_DECLARE_HANDLE(name)                                                                           \
    struct name##__ {                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    using name = name##__*
VORLA_DECLARE_HANDLE(HWND);
VORLA_DECLARE_HANDLE(HDC);
VORLA_DECLARE_HANDLE(HPALETTE);
VORLA_DECLARE_HANDLE(HINSTANCE);
VORLA_DECLARE_HANDLE(HMENU);
VORLA_DECLARE_HANDLE(HICON);
VORLA_DECLARE_HANDLE(HCURSOR);
VORLA_DECLARE_HANDLE(HBRUSH);
#undef VORLA_DECLARE_HANDLE
using HMODULE = HINSTANCE;

#define WINAPI
#define CALLBACK
#define APIENTRY

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#define MAX_PATH 260

// LOWORD and HIWORD yield unsigned halves: 0x00120034 splits into 0x34 and 0x12, and a packed -1
// comes back as 65535 unless it is cast to SHORT. DWORD_PTR_VORLA may be declared further down
// because a macro's names are looked up where it is used.
#define LOWORD(l) ((WORD)(((DWORD_PTR_VORLA)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR_VORLA)(l)) >> 16) & 0xffff))
// Each half is cut to 16 bits first, so a negative low part cannot spill into the high one: (-1,
// 1) gives 0x1FFFF. Going through the unsigned DWORD keeps the upper half of a 64-bit parameter
// zero instead of sign-extended.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)(((WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)(((WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
// The result is a number below 0x10000 dressed as a pointer, not a string; code that receives it
// must test for that before reading through it.
#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
using DWORD_PTR_VORLA = uintptr_t;

// right and bottom are exclusive, so width is right - left: {0, 0, 640, 480} covers columns 0 to
// 639.
struct RECT {
    LONG left, top, right, bottom;
};
using LPRECT = RECT*;
struct POINT {
    LONG x, y;
};
using LPPOINT = POINT*;

// ---- GDI ----
struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
// A variable-length structure: palPalEntry is the first of palNumEntries entries stored back to
// back. With 256 entries the block needs 8 + 255 * 4 = 1028 bytes, not sizeof(LOGPALETTE).
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
// Blue comes first here but red comes first in PALETTEENTRY, so converting between them must go
// field by field; a raw copy swaps red and blue.
struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // A positive height means the rows are stored bottom-up, a negative one top-down.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // 0 stands for the full table of the bit depth, for example 256 colours at 8 bits.
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// Holds only while LONG is 32 bits wide; a 64-bit long would shift every field after biSize.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
// The colour table runs on past bmiColors[0]. With DIB_PAL_COLORS it holds 16-bit palette indices
// instead of RGBQUADs.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// AnimatePalette changes only entries that carry PC_RESERVED.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define BI_RGB 0
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RC_PALETTE 0x0100
#define GDI_ERROR 0xFFFFFFFFu

// ---- kernel ----
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define CREATE_ALWAYS 2
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
// All bits set, not null, so a null test does not catch a failed CreateFileA.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

// ---- errors (GetLastError) ----
#define ERROR_SUCCESS 0
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_BAD_FILE_TYPE 222
#define ERROR_FILE_TOO_LARGE 223
#define ERROR_DIRECTORY 267
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u

// ---- windows and messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_NCACTIVATE 0x0086
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_MBUTTONDOWN 0x0207
#define WM_USER 0x0400

// What WM_CREATE's lParam points to.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height precedes width and y precedes x, so fill these by name; a positional initialiser in
    // the usual order would swap them.
    int cy;
    int cx;
    int y;
    int x;
    // Signed, unlike the DWORD style it is filled from: a WS_POPUP window shows a negative value
    // here, so cast back to DWORD before comparing.
    LONG style;
    // CreateWindowInternal passes the caller's pointers on unchanged, so name and class can be
    // null here even though the window itself stores empty strings.
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTA = CREATESTRUCTA*;

// Windows uses the low four bits of WM_SYSCOMMAND's wParam itself, so mask with 0xFFF0 before
// comparing with the SC_ values.
#define SC_SCREENSAVE 0xF140
#define SC_CLOSE 0xF060

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_LINELEFT 0
#define SB_LINERIGHT 1
#define SB_PAGELEFT 2
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_LEFT 6
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// The first two flags switch parts of SetWindowPos off: with both set the rectangle keeps its
// place and size. It does not consult the other two.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

// ShowWindow tests for this value alone; any other command makes the window visible.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5


// ---- message boxes ----
#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u

// ---- controls ----
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1

#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
// Negative, so keep the answer in a signed type such as LRESULT when testing for it.
#define CB_ERR (-1)
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_FINDSTRINGEXACT 0x0158

// Window, dialog and control styles: the values resource templates are made of, shared with the
// resource compiler of the Linux build.
#include "resources/template_styles.h"

#endif // VORLA_NATIVE_WIN32
