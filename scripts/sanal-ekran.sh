# Sourced by .ci/run and scripts/test: starts a virtual X server with a tray host for the
# gui tests when no display is set, exports DISPLAY, and stops both when the calling
# shell exits.
sanal_ekran_baslat() {
    if [[ -n "${DISPLAY:-}" ]] || ! command -v Xvfb >/dev/null; then
        return 0
    fi
    local fifo
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    # -displayfd: the server picks a free display number and writes it to fd 3.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    SANAL_EKRAN_PID=$!
    local numara=""
    read -r -t 15 numara <"$fifo" || true
    rm -f "$fifo"
    if [[ -z "$numara" ]]; then
        echo "sanal-ekran: Xvfb did not start; the gui tests will be skipped" >&2
        kill "$SANAL_EKRAN_PID" 2>/dev/null || true
        return 0
    fi
    export DISPLAY=":$numara"
    # A small tray host, so the tray item has somewhere to appear.
    SANAL_TEPSI_PID=""
    if command -v trayer >/dev/null; then
        trayer --edge top --align right --widthtype pixel --width 160 --height 32 \
            --SetDockType true >/dev/null 2>&1 &
        SANAL_TEPSI_PID=$!
    fi
    trap 'kill $SANAL_TEPSI_PID "$SANAL_EKRAN_PID" 2>/dev/null || true' EXIT
    echo "sanal-ekran: Xvfb on $DISPLAY${SANAL_TEPSI_PID:+ with a tray}"
}
