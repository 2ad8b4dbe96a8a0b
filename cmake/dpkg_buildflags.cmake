# The compiler and linker flags Debian builds its own packages with, asked of dpkg-buildflags the
# way debhelper asks it, with every hardening feature on (hardening=+all: bindnow and PIE besides
# the defaults). They go to every target, as debhelper's CXXFLAGS and LDFLAGS would. From the
# source folder, so that its -ffile-prefix-map turns source paths into relative ones.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags is missing: ZORVA_DPKG_BUILDFLAGS adds no flag")
  return()
endif()

set(zorva_dpkg_env DEB_BUILD_MAINT_OPTIONS=hardening=+all)

# dpkg 1.22 (Debian 13) knows stack clash protection and x86 control-flow protection as the
# features stackclash and branch, and turns them on; the dpkg of Debian 12 knows neither. There
# the flags go through the maintainer's own append, when the compiler takes them.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${zorva_dpkg_env} ${DPKG_BUILDFLAGS} --query-features hardening
  OUTPUT_VARIABLE zorva_dpkg_features
  COMMAND_ERROR_IS_FATAL ANY)
include(CheckCXXCompilerFlag)
set(zorva_dpkg_append)
foreach(feature_flag IN ITEMS "stackclash|-fstack-clash-protection" "branch|-fcf-protection")
  string(REPLACE "|" ";" feature_flag "${feature_flag}")
  list(GET feature_flag 0 feature)
  list(GET feature_flag 1 flag)
  if(NOT zorva_dpkg_features MATCHES "Feature: ${feature}\n")
    string(MAKE_C_IDENTIFIER "ZORVA_CXX_ACCEPTS${flag}" accepts)
    check_cxx_compiler_flag(${flag} ${accepts})
    if(${accepts})
      list(APPEND zorva_dpkg_append ${flag})
    endif()
  endif()
endforeach()
if(zorva_dpkg_append)
  list(JOIN zorva_dpkg_append " " zorva_dpkg_append)
  list(APPEND zorva_dpkg_env "DEB_CXXFLAGS_MAINT_APPEND=${zorva_dpkg_append}")
endif()

foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${zorva_dpkg_env} ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE zorva_dpkg_${kind}
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${zorva_dpkg_CPPFLAGS} ${zorva_dpkg_CXXFLAGS}")
foreach(kind IN ITEMS EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${zorva_dpkg_LDFLAGS}")
endforeach()
message(STATUS
  "dpkg-buildflags: ${zorva_dpkg_CPPFLAGS} ${zorva_dpkg_CXXFLAGS} ${zorva_dpkg_LDFLAGS}")
