# Shared by scripts/run and scripts/test: configure and build into $BUILD_DIR.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

tv_build() {
  "$ROOT/scripts/deps"
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "$@"
  else
    cmake "$BUILD_DIR" >/dev/null
  fi
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}
