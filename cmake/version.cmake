# The one version number, from project(): every program's --version, the man pages, the packages
# and the Windows version information take it from here.
set(VORLA_RELEASE_DATE 2026-12-20) # the release's date, as the man pages and the metainfo give it
string(SUBSTRING ${VORLA_RELEASE_DATE} 0 4 VORLA_RELEASE_YEAR) # of the copyright notices
set(VORLA_AUTHORS "The Vorla authors") # who the man pages, vorla.xml and the package name
add_compile_definitions(VORLA_VERSION="${PROJECT_VERSION}")
# The four-part form Windows version resources and installers want.
set(VORLA_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
# What users see everywhere: the saver's name (its description string, the .scr's ProductName, the
# installer, Add/Remove Programs, the AppStream name) and the copyright line of the .scr and the
# installer. Files and packages keep the name vorla.
set(VORLA_PRODUCT_NAME "Kel Vorla")
set(VORLA_COPYRIGHT "Copyright (c) 2026 The Vorla authors. MIT licence.")
