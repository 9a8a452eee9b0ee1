# Sourced by the build scripts: sets compiler_cache to the CMake options
# that put ccache in front of the compilers when it is installed, so that a
# machine that keeps ~/.cache between runs rebuilds only what changed.
# ORVEL_CCACHE=0 leaves it out.
compiler_cache=()
if [ "${ORVEL_CCACHE:-1}" != "0" ] && command -v ccache > /dev/null 2>&1; then
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Hits across clones in other folders: paths below the checkout count
  # relative to it, and the working folder is not part of the key.
  export CCACHE_BASEDIR="${root:-$PWD}" CCACHE_NOHASHDIR=1
fi
