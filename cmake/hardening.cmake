# The hardening Debian builds its packages with: fortified libc calls in optimised builds, and
# relocations resolved at start-up and then made read-only. Linux builds without sanitizers or
# fuzzing only (not the browser build); neither changes a computed value.
if(NOT WIN32 AND NOT EMSCRIPTEN AND NOT VORLA_SANITIZE AND NOT VORLA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
