// GetLastError, SetLastError and FormatMessageA: the reason a call failed, as Win32 reports it, and
// its text. The reasons are the few that the file calls give, from the errno that the system gave.
#include "platform/emu/kernel.h"
#include "platform/emu/kernel/kernel_internal.h"

#include <cerrno>
#include <cstring>

namespace vorla::emu {
namespace {

struct LastErrorState {
    DWORD code = ERROR_SUCCESS;
};
LastErrorState LastError;

struct ErrorText {
    DWORD code;
    const char* text;
};
constexpr ErrorText ErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory"},
    {ERROR_WRITE_FAULT, "The file could not be written (input/output error)"},
    {ERROR_READ_FAULT, "The file could not be read"},
    {ERROR_INVALID_PARAMETER, "A name or text that cannot be stored in a settings file"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_BAD_FILE_TYPE, "Not a regular file"},
    {ERROR_FILE_TOO_LARGE, "The file is larger than a settings file may be (8 MiB, 1,048,576 lines)"},
    {ERROR_DIRECTORY, "Not a directory"},
    {ERROR_NO_UNICODE_TRANSLATION, "A text that is not UTF-8 cannot be stored in a UTF-16 settings file"},
};

} // namespace

DWORD GetLastError() {
    return LastError.code;
}

void SetLastError(DWORD code) {
    LastError.code = code;
}

// Only FORMAT_MESSAGE_FROM_SYSTEM into a caller's buffer; the text ends with a full stop and a line
// break, as the system's texts do. 0 (and the last error set) when the code is unknown or the buffer
// too small.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const ErrorText& e : ErrorTexts) {
        if (e.code != messageId) continue;
        const size_t length = std::strlen(e.text) + 3; // ".\r\n"
        if (length + 1 > size) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::memcpy(buffer, e.text, length - 3);
        std::memcpy(buffer + length - 3, ".\r\n", 4);
        return static_cast<DWORD>(length);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

DWORD detail::ErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case EISDIR:
    case ENXIO:
        return ERROR_BAD_FILE_TYPE;
    default:
        return ERROR_WRITE_FAULT;
    }
}

void detail::ResetLastError() {
    LastError = LastErrorState{};
}

} // namespace vorla::emu
