# Shared by scripts/run and scripts/test: installs what is missing, configures and builds.
# Sourced, not run.
set -euo pipefail

KIV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# How many compile and test jobs run at once (KIV_JOBS=2 scripts/test), the machine's cores unless set.
KIV_JOBS=${KIV_JOBS:-$(nproc)}
# Precompiled headers need ccache's pch sloppiness to be cached at all.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Paths inside the checkout are hashed relative to it, and the build folder is left out of the
# hash, so that another clone or worktree (a CI runner's fresh checkout) reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$KIV_ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The four builds a CI run makes (normal, AddressSanitizer, ThreadSanitizer, fuzz) beside a
# developer's own fill ccache's default 5 GB within a day, and each clean-up then drops objects
# that the next clone would have reused.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}

# Debian 12 packages the build, the tests and the program need. An entry "a|b" is there when
# either is installed, and the first is installed when neither is. JACK 2's development package
# comes before FluidSynth's, whose development package needs one of JACK's: JACK 2 is what the
# music programs beside this one use, and JACK 1's would push it out (or be pushed out by it).
KIV_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-translations-l10n
  "libjack-jackd2-dev|libjack-dev" libfluidsynth-dev timgm6mb-soundfont
  libasound2-dev uuid-dev libx11-dev
  fonts-noto-cjk xvfb xauth poppler-utils
  clang libclang-rt-14-dev ccache lld
)

# The installed packages among the names given, each followed by a space. One query for them all:
# every test run starts here, and a process start is not cheap.
kiv_packages_installed() {
  { dpkg-query -W -f='${Status}\t${Package}\n' "$@" 2>/dev/null || true; } \
    | awk -F '\t' '$1 == "install ok installed" { printf "%s ", $2 }'
}

# Installs what is missing, and never removes a package to do it: when apt would, the set-up
# stops and names them, so that the user decides (a removal apt plans for a conflict would take
# other programs with it).
kiv_install_packages() {
  local missing=() entry alternative have installed
  installed=" $(kiv_packages_installed ${KIV_PACKAGES[@]//|/ })"
  for entry in "${KIV_PACKAGES[@]}"; do
    have=""
    for alternative in ${entry//|/ }; do
      case $installed in *" $alternative "*) have=1; break ;; esac
    done
    [ -z "$have" ] && missing+=("${entry%%|*}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  local removed
  removed=$(DEBIAN_FRONTEND=noninteractive apt-get -s install --no-install-recommends "${missing[@]}" | awk '$1 == "Remv" { print $2 }' | tr '\n' ' ')
  if [ -n "$removed" ]; then
    echo "The set-up stops: apt would remove ${removed% } to install ${missing[*]}." >&2
    echo "Nothing was changed. Install the missing packages yourself once you have decided about those." >&2
    return 1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
}

# kiv_build DIR [cmake options...]; KIV_BUILD_TARGET names the targets to build instead of all
# (separated by spaces).
# Optimised with line-level debug information: enough for backtraces, and much quicker to
# compile and link than full debug information.
# KIV_PCH=0 builds without precompiled headers (CI's builds): a precompiled header holds the paths
# of the checkout it was made in, so every file compiled with it misses the compiler cache in
# another clone, while without one a fresh clone finds nearly every object there.
kiv_build() {
  local dir=$1; shift
  cmake -S "$KIV_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_DISABLE_PRECOMPILE_HEADERS=$([ "${KIV_PCH:-1}" = 0 ] && echo ON || echo OFF) "$@" > /dev/null
  cmake --build "$dir" --parallel "$KIV_JOBS" ${KIV_BUILD_TARGET:+--target $KIV_BUILD_TARGET}
}

# kiv_runs_label LABEL [ctest arguments...]: whether ctest with these arguments may run tests
# carrying LABEL (no -LE that matches it, no -L that does not), so that a build leaves out
# programs the run would not start.
kiv_runs_label() {
  local label=$1; shift
  while [ $# -gt 0 ]; do
    case $1 in
      -LE|--label-exclude) [ $# -gt 1 ] && [[ $label =~ $2 ]] && return 1; shift ;;
      --label-exclude=*) [[ $label =~ ${1#*=} ]] && return 1 ;;
      -L|--label-regex) [ $# -gt 1 ] && ! [[ $label =~ $2 ]] && return 1; shift ;;
      --label-regex=*) [[ $label =~ ${1#*=} ]] || return 1 ;;
    esac
    shift
  done
  return 0
}
