# Sourced by .ci/run and scripts/test: starts a virtual X server for the gui tests when
# no display is set, exports DISPLAY, and stops the server when the calling shell exits.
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
    trap 'kill "$SANAL_EKRAN_PID" 2>/dev/null || true' EXIT
    echo "sanal-ekran: Xvfb on $DISPLAY"
}
