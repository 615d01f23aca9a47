/*
 * Draws a picture of 8-bit colour indices on Wayland surfaces with OpenGL ES 2, keeping the
 * indices and the 256 palette colours in two textures that a shader program combines. Opening
 * settles the display, context, program and textures before any window exists. After that an
 * upload refreshes the shared textures, and a draw per window shows that window's slice of them.
 * One context serves every window, so each step makes it current for itself. Windows must be
 * destroyed before their painter, since they use its EGL display to clean up.
 */
#include "host/wayland/gles_painter.h"

#include "present/palette_shader.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <sys/resource.h>
#include <wayland-egl.h>

#include <vector>

namespace vorla::host::wayland {
namespace {

constexpr GLuint PositionAttribute = 0;
constexpr int PaletteEntries = 256;
constexpr int BytesPerPaletteEntry = 4;

// Owns the native window and its EGL surface; the display is only borrowed from the painter.
class EglWindow final : public GlesPainter::Window {
  public:
    EglWindow(EGLDisplay display, wl_egl_window* native, EGLSurface surface, const OutputSlice& slice)
        : display_(display), native_(native), surface_(surface), slice_(slice) {}
    // The surface is released from the context first, because EGL defers destroying a surface that
    // is still current. It then goes before the native window it was built on.
    ~EglWindow() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display_, surface_);
        wl_egl_window_destroy(native_);
    }
    EGLSurface Surface() const { return surface_; }
    const OutputSlice& Slice() const { return slice_; }

  private:
    EGLDisplay display_;
    wl_egl_window* native_;
    EGLSurface surface_;
    OutputSlice slice_;
};

// Returns a shader the caller must delete, or 0 with the start of the driver's log in why.
GLuint Compile(GLenum kind, const char* source, std::string* why) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    *why = std::string("a shader did not compile: ") + log;
    glDeleteShader(shader);
    return 0;
}

class EglPainter final : public GlesPainter {
  public:
    // Also cleans up after an Init that stopped halfway: without a context only the display is
    // ended, and texture names still 0 are ignored by GL. The context is made current first
    // because GL deletions act on the current one.
    ~EglPainter() override {
        if (display_ == EGL_NO_DISPLAY) return;
        if (context_ != EGL_NO_CONTEXT) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
            glDeleteTextures(1, &indices_);
            glDeleteTextures(1, &palette_);
            if (program_) glDeleteProgram(program_);
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        eglTerminate(display_);
    }

    // On failure whatever was already made stays in the members, and the destructor releases it.
    bool Init(wl_display* wayland, int width, int height, bool allowSoftware, std::string* why) {
        width_ = width;
        height_ = height;
        display_ = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(wayland));
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            *why = "EGL has no display for this compositor";
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            *why = "EGL offers no OpenGL ES";
            return false;
        }
        // The colour sizes are minimums, so a configuration with deeper channels may be chosen.
        const EGLint configWanted[] = {EGL_SURFACE_TYPE,
                                       EGL_WINDOW_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display_, configWanted, &config_, 1, &count) || count < 1) {
            *why = "EGL has no 24-bit OpenGL ES 2 window configuration";
            return false;
        }
        const EGLint contextWanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, contextWanted);
        if (context_ == EGL_NO_CONTEXT) {
            *why = "EGL made no OpenGL ES 2 context";
            return false;
        }
        // Surfaceless where the driver allows it, to ask the renderer's name before any window.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            *why = "EGL cannot use a context without a window (EGL_KHR_surfaceless_context)";
            return false;
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // A null name becomes an empty string, which matches none of the software renderers below.
        renderer_ = renderer ? renderer : "";
        for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
            if (!allowSoftware && renderer_.find(software) != std::string::npos) {
                *why = "OpenGL ES renders in software (" + renderer_ + "); --gl uses it all the same";
                return false;
            }
        // The whole picture goes into one texture, so each side must fit: with a limit of 4096, a
        // picture 5120 wide is refused even if its height fits.
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        if (width > largest || height > largest) {
            *why = "the display is larger than OpenGL ES textures may be (" + std::to_string(largest) + ")";
            return false;
        }
        return MakeProgram(why) && MakeTextures();
    }

    const std::string& Renderer() const override { return renderer_; }

    // The native window belongs to this method until EglWindow takes it over, so a failure in
    // between has to destroy it here.
    std::unique_ptr<Window> MakeWindow(wl_surface* surface, const OutputSlice& slice,
                                       std::string* why) override {
        wl_egl_window* native = wl_egl_window_create(surface, slice.width, slice.height);
        if (!native) {
            *why = "wayland-egl made no window";
            return nullptr;
        }
        const EGLSurface window =
            eglCreateWindowSurface(display_, config_, reinterpret_cast<EGLNativeWindowType>(native), nullptr);
        if (window == EGL_NO_SURFACE) {
            wl_egl_window_destroy(native);
            *why = "EGL made no window surface";
            return nullptr;
        }
        // The frame callbacks pace the presents: a swap must never wait for one itself.
        eglMakeCurrent(display_, window, window, context_);
        // The swap interval applies to the surface that is current, which is why the new window is
        // bound just before.
        eglSwapInterval(display_, 0);
        return std::make_unique<EglWindow>(display_, native, window, slice);
    }

    // A view without indices or of another size is ignored, since the textures keep the size given
    // to Init. The first accepted upload sends everything, whatever the changes say, because the
    // textures start without contents.
    void Upload(const emu::ScreenView& view, const emu::ScreenChanges& changes) override {
        if (!view.indices || view.width != width_ || view.height != height_) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
        // Rows are packed without padding. GL's default alignment of 4 would step 804 bytes for a
        // row of 801 and skew the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, indices_);
        // The last row is exclusive: rows 10 to 14 send 4 rows, starting 6400 bytes in when the
        // width is 640. An empty range sends none, yet the palette may still have changed.
        const int first = primed_ ? changes.firstRow : 0;
        const int last = primed_ ? changes.lastRow : height_;
        if (first < last)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width_, last - first, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            view.indices + static_cast<long>(first) * width_);
        if (changes.palette || !primed_) {
            unsigned char rgba[PaletteEntries * BytesPerPaletteEntry];
            for (int i = 0; i < PaletteEntries; ++i) {
                rgba[i * 4 + 0] = view.systemPalette[i].peRed;
                rgba[i * 4 + 1] = view.systemPalette[i].peGreen;
                rgba[i * 4 + 2] = view.systemPalette[i].peBlue;
                rgba[i * 4 + 3] = 255;
            }
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, palette_);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, PaletteEntries, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        }
        primed_ = true;
    }

    void Draw(Window& window, int pictureWidth, int pictureHeight) override {
        // The cast is unchecked, so the window must come from MakeWindow.
        auto& egl = static_cast<EglWindow&>(window);
        // For a picture 1080 high and a slice at y 100 that is 600 high, the viewport starts at
        // -(1080 - 100 - 600) = -380, leaving the 380 rows below the slice outside the window.
        const OutputSlice& slice = egl.Slice();
        eglMakeCurrent(display_, egl.Surface(), egl.Surface(), context_);
        // The whole picture drawn with the window's slice of it over the window: the viewport is
        // the picture's rectangle in the window's pixels (GL's rows count from the bottom).
        glViewport(-slice.x, -(pictureHeight - slice.y - slice.height), pictureWidth, pictureHeight);
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, indices_);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, palette_);
        // Four corners in strip order cover the whole viewport. No vertex buffer is bound, so GL
        // reads them straight from this array.
        static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glVertexAttribPointer(PositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glEnableVertexAttribArray(PositionAttribute);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The swap commits the Wayland surface too, so surface state meant for this frame must be
        // set before Draw.
        eglSwapBuffers(display_, egl.Surface());
    }

  private:
    bool MakeProgram(std::string* why) {
        const GLuint vertex = Compile(GL_VERTEX_SHADER, present::PaletteVertexShader, why);
        if (!vertex) return false;
        const GLuint fragment = Compile(GL_FRAGMENT_SHADER, present::PaletteFragmentShader, why);
        if (!fragment) {
            glDeleteShader(vertex);
            return false;
        }
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        // Attribute locations take effect only at linking, so this has to come before it.
        glBindAttribLocation(program_, PositionAttribute, "position");
        glLinkProgram(program_);
        // Attached shaders are only marked here and go away with the program.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint ok = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            *why = "the palette shader did not link";
            return false;
        }
        // Uniforms are set on the program in use and stay with it, so the texture units 0 and 1
        // are assigned just once; Upload and Draw must bind to the same units.
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "indices"), 0);
        glUniform1i(glGetUniformLocation(program_, "palette"), 1);
        return true;
    }

    bool MakeTextures() {
        // Leaves the new texture bound, so the glTexImage2D after each call fills that one.
        // Nearest filtering matters because blending indices 10 and 12 would give 11, an unrelated
        // colour. Clamping is what lets ES 2 sample sizes that are not powers of two.
        auto make = [](GLuint* texture, GLenum unit) {
            glActiveTexture(unit);
            glGenTextures(1, texture);
            glBindTexture(GL_TEXTURE_2D, *texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        };
        make(&indices_, GL_TEXTURE0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width_, height_, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     nullptr);
        make(&palette_, GL_TEXTURE1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, PaletteEntries, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // GL errors accumulate until read, so this catches a failed allocation of either texture.
        return glGetError() == GL_NO_ERROR;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string renderer_;
    GLuint program_ = 0;
    GLuint indices_ = 0;
    GLuint palette_ = 0;
    int width_ = 0;
    int height_ = 0;
    // Set once both textures have been filled; until then Upload ignores the change ranges.
    bool primed_ = false;
};

} // namespace

// Returns null with the reason in why when OpenGL ES cannot be used; a painter that fails in Init
// is destroyed on the way out.
std::unique_ptr<GlesPainter> GlesPainter::Open(wl_display* display, int width, int height, bool allowSoftware,
                                               std::string* why) {
    // A driver that fails to allocate crashes rather than fails, and none says beforehand what it
    // will take: under an address-space limit (ulimit -v) none is loaded into the saver.
    rlimit limit{};
    // The limit is in bytes while ulimit -v counts units of 1024, so 4294967296 is reported as
    // 4194304.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        *why = "an address-space limit is set (ulimit -v " + std::to_string(limit.rlim_cur / 1024) +
               "), under which an OpenGL ES driver may crash the saver";
        return nullptr;
    }
    auto painter = std::make_unique<EglPainter>();
    if (!painter->Init(display, width, height, allowSoftware, why)) return nullptr;
    return painter;
}

} // namespace vorla::host::wayland
