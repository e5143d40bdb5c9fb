# A run must end the same in every build we make (the Release game, the sanitizer build, the
# server's verifiers playing a replay again), so floating-point arithmetic may not change with the
# compiler or its flags: no contraction of a·b + c into one fused multiply-add, whose single
# rounding differs from two (GCC contracts across statements by default wherever the target has
# FMA, clang within them), and no fast-math, which reorders sums. Applies to every target below
# the top-level CMakeLists; placed after CMAKE_CXX_FLAGS, it also overrides a -ffast-math there.
add_compile_options(-ffp-contract=off -fno-fast-math)
