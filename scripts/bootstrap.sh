#!/usr/bin/env bash
# Installs what the project needs to build, run and test, when it is missing.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n qt6-svg-dev
    libgtest-dev libgmock-dev nettle-dev libisal-dev
    locales
    clang libclang-rt-dev
    xvfb xdotool x11-utils openbox libxcb-damage0-dev
    fonts-liberation2 desktop-file-utils ccache
    appstream shared-mime-info libxml2-utils man-db bash-completion
    dpkg-dev fakeroot file lintian
    gdb
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "bootstrap: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "${missing[@]}" >/dev/null
fi

# Size text and upper-casing follow the user's locale; the tests need a Russian one.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
    echo "bootstrap: generating ru_RU.UTF-8"
    if [ -f /etc/locale.gen ]; then
        as_root sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
        as_root locale-gen >/dev/null
    else
        as_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
    fi
fi
