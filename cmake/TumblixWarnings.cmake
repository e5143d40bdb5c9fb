# One warning policy for every target of the project.
add_library(tumblix_warnings INTERFACE)
target_compile_options(tumblix_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${TUMBLIX_WERROR}>:-Werror>)
