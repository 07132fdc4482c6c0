#!/usr/bin/env bash
# Builds the plug-in, installs the bundle into ~/.lv2 and shows it working in a real LV2 host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORAN_BUILD_TESTS=OFF -DVELMORAN_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target Velmoran_LV2 velmoran-lv2host velmoran-editor-snapshot -j "$(nproc)"

bundle="$(find "$build/plugin" -type d -name Velmoran.lv2 | head -n 1)"
target="$HOME/.lv2/Velmoran.lv2"
rm -rf "$target"
mkdir -p "$target"
cp "$bundle"/*.ttl "$target"/
install -m 755 -s "$bundle/libVelmoran.so" "$target/libVelmoran.so"
echo "Installed $target"
# The demo document as a preset that hosts list for the plug-in.
rm -rf "$HOME/.lv2/velmoran-demo.lv2"
"$build/tools/lv2host/velmoran-lv2host" preset "$target" "$HOME/.lv2/velmoran-demo.lv2"

echo
echo "== lv2info urn:tarvik:velmoran"
LV2_PATH="$HOME/.lv2:/usr/lib/lv2" lv2info urn:tarvik:velmoran

echo
echo "== Its description as the test host reads it (lv2info does not list parameters)"
"$build/tools/lv2host/velmoran-lv2host" info "$target"

echo
echo "== The editor with the demo document"
"$build/tools/lv2host/velmoran-editor-snapshot" "$build/velmoran-editor.png"

echo
if [ -n "${DISPLAY:-}" ]; then
    echo "== Velmoran in the test host, its editor in a window while the demo plays"
else
    echo "== Velmoran in the test host (with a display, its editor opens in a window)"
fi
"$build/tools/lv2host/velmoran-lv2host" demo "$target" 16
