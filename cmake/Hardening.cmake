# The hardening Debian builds its packages with: fortified libc calls, a
# strong stack protector, format-string checks, a position-independent
# executable, and a read-only relocation table resolved at start (full RELRO
# with BIND_NOW). A sanitizer build may turn it off.
option(TIBERLUND_HARDENING "Build with Debian's hardening flags" ON)
if(TIBERLUND_HARDENING)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(_c_cxx "$<COMPILE_LANGUAGE:C,CXX>")
  add_compile_options(
    "$<${_c_cxx}:-fstack-protector-strong>"
    "$<${_c_cxx}:-Wformat>"
    "$<${_c_cxx}:-Werror=format-security>"
    # The fortified calls need an optimised build (glibc warns otherwise).
    "$<$<AND:${_c_cxx},$<NOT:$<CONFIG:Debug>>>:-U_FORTIFY_SOURCE>"
    "$<$<AND:${_c_cxx},$<NOT:$<CONFIG:Debug>>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  unset(_c_cxx)
endif()
