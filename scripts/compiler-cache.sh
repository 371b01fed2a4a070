# Sourced by the build scripts: compiles through ccache, so that a machine that has built before
# (another clone, another tree, CI's fresh checkout) takes every unchanged file from the cache.
# Sets compiler_cache to the CMake arguments that turn it on.
# Paths are hashed relative to the checkout and without the working folder, so a clone elsewhere
# hits the same entries; the debug information then names the first clone's folders.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Three trees (plain, sanitized, fuzz) with debug information take about 4 GB.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
