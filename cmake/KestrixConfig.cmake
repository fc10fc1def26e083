# One target carries the language level, warnings and Qt's safety macros for every Kestrix target.
add_library(kestrix_config INTERFACE)
target_compile_features(kestrix_config INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(kestrix_config INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(kestrix_config INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER)
