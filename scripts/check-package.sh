#!/usr/bin/env bash
# Checks the .deb that scripts/package.sh made, as CI does:
#   1. lintian finds no error, desktop-file-validate and appstreamcli (no network) accept the menu
#      entry and the metainfo;
#   2. the portable archive has the layout tests/packaging/check-portable.sh checks, and both
#      programs run from it unpacked, with Qt and its plugins from the archive;
#   3. the package unpacked with dpkg-deb -x into a temporary root runs from there with a
#      temporary home: tambrix-cli on the example maps, making the user's settings copy from the
#      shipped default, and the window program on the offscreen platform opening the example map
#      given on its command line.
set -euo pipefail
cd "$(dirname "$0")/.."

shopt -s nullglob
debs=(build/package/tambrix_*.deb)
if ((${#debs[@]} != 1)); then
    echo "check-package.sh: expected one .deb in build/package; run scripts/package.sh" >&2
    exit 1
fi
deb=${debs[0]}
portable=(build/package/tambrix-*-linux-x86_64.tar.gz)
if ((${#portable[@]} != 1)); then
    echo "check-package.sh: expected one portable archive in build/package; run scripts/package.sh" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-package.sh: $*" >&2
    exit 1
}

echo "-- lintian $(basename "$deb")"
lintian --fail-on error "$deb"

root="$work/root"
dpkg-deb -x "$deb" "$root"
id=org.tambrix.Tambrix
echo "-- desktop-file-validate, appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
for size in 16 24 32 48 64 72 96 128 256; do
    [[ -s "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" ]] || fail "no ${size}px icon"
done

echo "-- the programs from the unpacked package, with an empty home"
home="$work/home"
mkdir -p "$home"
run() { env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@"; }
shipped="$root/usr/share/tambrix/appinfo.ini"
cp "$shipped" "$work/shipped-before"

run "$root/usr/bin/tambrix-cli" --help | grep -F "$home/.config/tambrix/appinfo.ini" >/dev/null ||
    fail "tambrix-cli --help does not name the user's settings file"
[[ ! -e "$home/.config/tambrix/appinfo.ini" ]] || fail "--help made the settings file"
for map in examples/quillmere_example.vmf examples/quillmere_example.bsp; do
    run "$root/usr/bin/tambrix-cli" scan "$map" | grep -q '^WeaponSpawns - ' ||
        fail "tambrix-cli scan $map lists no spawn points"
    run "$root/usr/bin/tambrix-cli" loadout "$map" --color=never | head -n 1 |
        grep -q '^//Created using Tambrix Beta' || fail "tambrix-cli loadout $map wrote no loadout"
done
cmp "$home/.config/tambrix/appinfo.ini" "$shipped" ||
    fail "the user's settings copy differs from the shipped default"
echo "tambrix-cli: scan and loadout of both example maps; settings copied to ~/.config/tambrix"

out=$(run QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/tambrix" --check \
    "$PWD/examples/quillmere_example.vmf") || fail "tambrix --check failed: $out"
grep -q '^WeaponSpawns - 3$' <<<"$out" || fail "tambrix opened the map wrongly: $out"
grep -qF "examples/quillmere_example.vmf" <<<"$out" || fail "no map in the status bar: $out"
run "$root/usr/bin/tambrix" --version | grep -q '^tambrix ' || fail "tambrix --version"
cmp "$shipped" "$work/shipped-before" || fail "the shipped default was written"
echo "tambrix: opened the example map given on its command line (offscreen)"

echo "-- $(basename "${portable[0]}")"
bash tests/packaging/check-portable.sh "${portable[0]}"
