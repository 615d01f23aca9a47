// The GPU presenter: the framebuffer lives in an 8-bit luminance texture, the system palette in a
// 256 x 1 RGBA texture, and a fragment shader looks each pixel up. A palette change uploads 1 KB;
// drawn rows upload only their own rows. OpenGL is reached through SDL's loader, so nothing links
// against libGL.
#include "host/sdl/frame_rate_overlay.h"
#include "host/sdl/sdl_presenters.h"
#include "host/sdl/sdl_x11.h"
#include "host/x11/gl_probe.h"
#include "host/x11/x_errors.h"
#include "present/palette_shader.h"

#include <SDL_opengl.h>

namespace vorla::host::sdl {
namespace {

// The declarations of SDL_opengl.h give the types; the functions themselves come from SDL's loader.
struct GlFunctions {
    decltype(&::glGetString) GetString;
    decltype(&::glViewport) Viewport;
    decltype(&::glClearColor) ClearColor;
    decltype(&::glClear) Clear;
    decltype(&::glGenTextures) GenTextures;
    decltype(&::glDeleteTextures) DeleteTextures;
    decltype(&::glBindTexture) BindTexture;
    decltype(&::glTexParameteri) TexParameteri;
    decltype(&::glTexImage2D) TexImage2D;
    decltype(&::glTexSubImage2D) TexSubImage2D;
    decltype(&::glPixelStorei) PixelStorei;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    decltype(&::glDrawArrays) DrawArrays;
    decltype(&::glGetError) GetError;
    decltype(&::glScissor) Scissor;
    decltype(&::glEnable) Enable;
    decltype(&::glDisable) Disable;
};

// Stores SDL's pointer for name in slot and says whether one came back. F is deduced from the
// slot, so the cast always matches the field's own type. Function pointers belong to an OpenGL
// context, so one must be current when this runs.
template <typename F> bool Load(F* slot, const char* name) {
    *slot = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return *slot != nullptr;
}

// Fills the whole table and returns false if even one entry is missing; CreateGlPresenter then
// gives up before calling through it.
bool LoadAll(GlFunctions* gl) {
    bool ok = true;
// One name serves as both field and symbol: VORLA_GL(Clear) fills gl->Clear from "glClear". Load
// stands before && ok, so a failure does not stop the later entries from being looked up.
#define VORLA_GL(name) ok = Load(&gl->name, "gl" #name) && ok
    VORLA_GL(GetString);
    VORLA_GL(Viewport);
    VORLA_GL(ClearColor);
    VORLA_GL(Clear);
    VORLA_GL(GenTextures);
    VORLA_GL(DeleteTextures);
    VORLA_GL(BindTexture);
    VORLA_GL(TexParameteri);
    VORLA_GL(TexImage2D);
    VORLA_GL(TexSubImage2D);
    VORLA_GL(PixelStorei);
    VORLA_GL(ActiveTexture);
    VORLA_GL(CreateShader);
    VORLA_GL(ShaderSource);
    VORLA_GL(CompileShader);
    VORLA_GL(GetShaderiv);
    VORLA_GL(GetShaderInfoLog);
    VORLA_GL(DeleteShader);
    VORLA_GL(CreateProgram);
    VORLA_GL(AttachShader);
    VORLA_GL(BindAttribLocation);
    VORLA_GL(LinkProgram);
    VORLA_GL(GetProgramiv);
    VORLA_GL(UseProgram);
    VORLA_GL(DeleteProgram);
    VORLA_GL(GetUniformLocation);
    VORLA_GL(Uniform1i);
    VORLA_GL(VertexAttribPointer);
    VORLA_GL(EnableVertexAttribArray);
    VORLA_GL(DrawArrays);
    VORLA_GL(GetError);
    VORLA_GL(Scissor);
    VORLA_GL(Enable);
    VORLA_GL(Disable);
#undef VORLA_GL
    return ok;
}

// Draws the picture as one quad whose fragment shader reads an index from texture unit 0 and its
// colour from unit 1. Init must succeed once before the first Present; both need the context
// current. The GL state Init sets (program, texture bindings, unpack alignment, vertex array)
// stays in force between frames, so Present changes only what differs and puts back what it
// touched.
class GlPresenter final : public present::Presenter {
  public:
    // Takes over the context, which the destructor deletes; the window stays the caller's. The
    // function table is copied, so the caller's may go out of scope.
    GlPresenter(SDL_Window* window, SDL_GLContext context, const GlFunctions& gl, int width, int height)
        : window_(window), context_(context), gl_(gl), width_(width), height_(height) {}
    // Also cleans up after an Init that stopped halfway: names still 0 were not created. The
    // context goes last, because the deletions before it need it.
    ~GlPresenter() override {
        if (program_) gl_.DeleteProgram(program_);
        if (textures_[0]) gl_.DeleteTextures(2, textures_);
        SDL_GL_DeleteContext(context_);
    }

    const char* Name() const override { return "gl"; }

    // On false, *why holds the reason and the object is only fit to be destroyed.
    bool Init(std::string* why) {
        GLuint vs = Compile(GL_VERTEX_SHADER, present::PaletteVertexShader, why);
        // The fragment shader is compiled only if the vertex shader was, so *why keeps the first
        // failure and a zero fs stands for either.
        GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, present::PaletteFragmentShader, why) : 0;
        if (!fs) return false;
        program_ = gl_.CreateProgram();
        gl_.AttachShader(program_, vs);
        gl_.AttachShader(program_, fs);
        // A binding takes effect at the next link, so it must come before LinkProgram. Location 0
        // is the one the vertex array below feeds.
        gl_.BindAttribLocation(program_, 0, "position");
        gl_.LinkProgram(program_);
        // The program keeps its attached shaders alive; these calls only give up our own names, so
        // the shaders go when the program does.
        gl_.DeleteShader(vs);
        gl_.DeleteShader(fs);
        GLint linked = 0;
        gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) {
            *why = "the palette shader does not link";
            return false;
        }
        // Uniform1i writes to the program in use, so this comes first. The values are texture unit
        // numbers, not texture names.
        gl_.UseProgram(program_);
        gl_.Uniform1i(gl_.GetUniformLocation(program_, "indices"), 0);
        gl_.Uniform1i(gl_.GetUniformLocation(program_, "palette"), 1);

        gl_.GenTextures(2, textures_);
        // Index rows are packed without padding. With the default alignment of 4, a display 1366
        // wide would be read in steps of 1368 bytes and each row would slip by two pixels. The
        // setting also holds for the uploads in Present.
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Texture i stays bound to unit i for good, so Present need only select the unit.
        for (int i = 0; i < 2; ++i) {
            gl_.ActiveTexture(GL_TEXTURE0 + i);
            gl_.BindTexture(GL_TEXTURE_2D, textures_[i]);
            // Indices must not be blended: halfway between entries 10 and 20 lies entry 15, an
            // unrelated colour. The default minifying filter would also expect mipmaps, which are
            // not supplied.
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // OpenGL ES 2.0 samples textures whose sides are not powers of two only with clamped
            // edges.
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        gl_.ActiveTexture(GL_TEXTURE0);
        // Allocates storage without contents; primed_ makes the first matching Present fill all of
        // it.
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width_, height_, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                       nullptr);
        gl_.ActiveTexture(GL_TEXTURE1);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl_.ActiveTexture(GL_TEXTURE0);

        // Static because OpenGL keeps the pointer and reads the corners at every DrawArrays. In
        // strip order they make two triangles that cover the whole viewport.
        static const GLfloat quad[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
        gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        gl_.EnableVertexAttribArray(0);
        gl_.ClearColor(0.f, 0.f, 0.f, 1.f);
        if (gl_.GetError() != GL_NO_ERROR) {
            *why = "OpenGL reported an error while setting up the textures";
            return false;
        }
        return true;
    }

    void Present(const emu::ScreenView& view, const emu::ScreenChanges& changes) override {
        // A view of another size, or without pixels, uploads nothing: the textures keep their last
        // contents and are drawn again.
        if (view.indices && view.width == width_ && view.height == height_) {
            // The row range is half open: 10 to 12 means rows 10 and 11, which at a width of 640
            // are 1280 bytes starting at offset 6400.
            int first = changes.firstRow, last = changes.lastRow;
            if (!primed_) {
                first = 0;
                last = height_;
            }
            if (first < last) {
                gl_.ActiveTexture(GL_TEXTURE0);
                gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width_, last - first, GL_LUMINANCE,
                                  GL_UNSIGNED_BYTE, view.indices + static_cast<long>(first) * width_);
                stats_.rowsUploaded += last - first;
                stats_.bytesUploaded += static_cast<long long>(width_) * (last - first);
            }
            // Independent of the rows: the texture holds indices, so a palette change alone
            // recolours the picture without uploading a single row.
            if (changes.palette || !primed_) {
                // PALETTEENTRY is red, green, blue, flags: the shader ignores the fourth byte.
                gl_.ActiveTexture(GL_TEXTURE1);
                gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                  view.systemPalette);
                gl_.ActiveTexture(GL_TEXTURE0);
                stats_.bytesUploaded += 256 * 4;
                ++stats_.paletteUploads;
            }
            // Set only after both uploads, since both conditions above read it.
            primed_ = true;
        }
        // Asked for at each frame, as the drawable may differ from the texture in size; the quad
        // is scaled to fill it.
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        gl_.Viewport(0, 0, w, h);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (!overlay_.empty()) DrawOverlay(h);
        SDL_GL_SwapWindow(window_);
        ++stats_.frames;
    }

  private:
    // The overlay's dots as scissored clears: a few hundred tiny rectangles, no shader of its own.
    void DrawOverlay(int drawableHeight) {
        // The first rectangle is the black backing and the rest are the white dots on it, so their
        // order matters.
        const std::vector<SDL_Rect> rects =
            OverlayRects(overlay_, drawableHeight, OverlayScale(drawableHeight));
        // Clear ignores the viewport but obeys the scissor, which is what confines each clear to
        // its rectangle.
        gl_.Enable(GL_SCISSOR_TEST);
        for (size_t i = 0; i < rects.size(); ++i) {
            const SDL_Rect& r = rects[i];
            // The rectangles count y from the top, OpenGL from the bottom. In a drawable 1080
            // high, y 10 and height 20 give 1080 - 10 - 20 = 1050.
            gl_.Scissor(r.x, drawableHeight - r.y - r.h, r.w, r.h);
            const float level = i == 0 ? 0.f : 1.f;
            gl_.ClearColor(level, level, level, 1.f);
            gl_.Clear(GL_COLOR_BUFFER_BIT);
        }
        // Without these two resets, the next frame's clear would reach only the last dot and paint
        // it white.
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.ClearColor(0.f, 0.f, 0.f, 1.f);
    }

    // Returns 0 on failure, which is never a valid shader name, with the driver's log in *why and
    // the shader already deleted.
    GLuint Compile(GLenum kind, const char* source, std::string* why) {
        GLuint shader = gl_.CreateShader(kind);
        gl_.ShaderSource(shader, 1, &source, nullptr);
        gl_.CompileShader(shader);
        GLint compiled = 0;
        gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled) return shader;
        // Zeroed so that it reads as empty text if the driver writes nothing; a longer log is cut
        // to fit.
        char log[512] = {};
        gl_.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        *why = std::string("the palette shader does not compile: ") + log;
        gl_.DeleteShader(shader);
        return 0;
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    GlFunctions gl_;
    int width_;
    int height_;
    GLuint program_ = 0;
    GLuint textures_[2] = {0, 0};
    // False until a matching view has filled both textures; until then Present ignores the change
    // record and uploads everything.
    bool primed_ = false;
};

} // namespace

// Call before making the window: SDL chooses the window's pixel format from these attributes, and
// the returned flag must be among the window's flags.
Uint32 GlWindowFlags() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return SDL_WINDOW_OPENGL;
}

// Each null return leaves a reason in *why. Until the presenter exists, every failure after the
// context is made must delete it by hand; from then on the presenter owns it.
std::unique_ptr<present::Presenter> CreateGlPresenter(SDL_Window* window, int width, int height,
                                                      bool allowSoftware, std::string* why) {
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        *why = "the window has no OpenGL";
        return nullptr;
    }
    // A server may refuse the context with an X error (indirect rendering): the attempt fails then.
    x11::XErrorTrap trap(X11OfSdlWindow(window).display);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // SDL can hand back a context although the server reported an error, so a non-null result
    // alone does not count as success.
    if (context && trap.Failed()) {
        SDL_GL_DeleteContext(context);
        *why = "the X server refused the OpenGL context (" + trap.First().Describe() + ")";
        return nullptr;
    }
    if (!context) {
        // Drivers that offer only OpenGL ES: the same shaders and texture formats are valid in ES 2.0.
        *why = SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        context = SDL_GL_CreateContext(window);
        if (!context) return nullptr;
    }
    // Only now, because creating the context also made it current, as the lookups need.
    GlFunctions gl{};
    if (!LoadAll(&gl)) {
        SDL_GL_DeleteContext(context);
        *why = "OpenGL 2.1 functions are missing";
        return nullptr;
    }
    // A software rasteriser does the lookup slower than the CPU presenter and at several times its CPU
    // cost: use it only when asked to.
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    const std::string rendererName = renderer ? renderer : "";
    if (!allowSoftware && x11::RendererIsSoftware(rendererName)) {
        SDL_GL_DeleteContext(context);
        *why = "OpenGL renders in software (" + rendererName + "); --gl uses it all the same";
        return nullptr;
    }
    // Stays 0 if the query cannot be loaded, so the size test below then refuses any display.
    GLint maxSize = 0;
    auto getIntegerv = reinterpret_cast<decltype(&::glGetIntegerv)>(SDL_GL_GetProcAddress("glGetIntegerv"));
    if (getIntegerv) getIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Each side counts by itself: 5120 x 1440 fails against a limit of 4096.
    if (maxSize < width || maxSize < height) {
        SDL_GL_DeleteContext(context);
        *why = "the display is larger than OpenGL's largest texture";
        return nullptr;
    }
    // One present per display refresh where the driver can wait for it; the loop caps the rate too.
    SDL_GL_SetSwapInterval(1);
    auto presenter = std::make_unique<GlPresenter>(window, context, gl, width, height);
    // No context deletion here: dropping the presenter does that, and a second one would be a
    // double delete.
    if (!presenter->Init(why)) return nullptr;
    return presenter;
}

} // namespace vorla::host::sdl
