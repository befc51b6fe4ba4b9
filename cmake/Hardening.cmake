# The hardening Debian builds its packages with: fortified libc calls, a
# strong stack protector, format-string checks, a position-independent
# executable, and a read-only relocation table resolved at start (full RELRO
# with BIND_NOW). TIBERLUND_HARDENING=OFF turns it off.
option(TIBERLUND_HARDENING "Build with Debian's hardening flags" ON)
if(TIBERLUND_HARDENING)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(_c_cxx "$<COMPILE_LANGUAGE:C,CXX>")
  add_compile_options(
    "$<${_c_cxx}:-fstack-protector-strong>"
    "$<${_c_cxx}:-Wformat>"
    "$<${_c_cxx}:-Werror=format-security>")
  # The fortified calls need an optimised build (glibc warns otherwise), and
  # under AddressSanitizer or ThreadSanitizer they would only hide the calls
  # from its checks: glibc's checked copies (__memcpy_chk) do their work where
  # the sanitizer does not look.
  if(NOT CMAKE_C_FLAGS MATCHES "-fsanitize=[a-z,]*(address|thread)" AND
     NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*(address|thread)")
    set(_fortify "$<AND:${_c_cxx},$<NOT:$<CONFIG:Debug>>>")
    add_compile_options("$<${_fortify}:-U_FORTIFY_SOURCE>" "$<${_fortify}:-D_FORTIFY_SOURCE=2>")
    unset(_fortify)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  unset(_c_cxx)
endif()
