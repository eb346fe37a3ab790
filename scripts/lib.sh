# Shared by the scripts: where things are, and ccache set up so that a fresh clone
# reuses what another checkout compiled.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# A precompiled header is hashed by the .sum that cmake/pch_sum writes beside it.
export CCACHE_PCH_EXTSUM=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# Preprocessor mode: headers found through __has_include may appear later, which a
# direct-mode manifest (the list of headers a compile read) would not notice.
export CCACHE_NODIRECT=1
jobs=${KRT32_JOBS:-$(nproc)}

# configure BUILD_DIR [cmake options...]
configure() {
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}
