# One target carries the language level, warnings and Qt's safety macros for every Kestrix target.
add_library(kestrix_config INTERFACE)
target_compile_features(kestrix_config INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(kestrix_config INTERFACE -Wall -Wextra -Wshadow -pedantic
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual>)
# Warnings stop the build in CI and in the dev, asan and tsan presets; a user's own build of a
# release on a newer compiler must not fail on a warning that compiler has added.
option(KESTRIX_WERROR "Treat compiler warnings as errors" OFF)
if(KESTRIX_WERROR)
  target_compile_options(kestrix_config INTERFACE -Werror)
endif()
target_compile_definitions(kestrix_config INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER)
