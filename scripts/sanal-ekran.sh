# Sourced by .ci/run and scripts/test: starts a virtual X server with a window manager and
# a tray host for the gui tests when no display is set, exports DISPLAY, and stops them
# when the calling shell exits. The screen is 1280 × 800 unless SANAL_EKRAN_BOYUTU gives
# another size ("640x400").
sanal_ekran_baslat() {
    if [[ -n "${DISPLAY:-}" ]] || ! command -v Xvfb >/dev/null; then
        return 0
    fi
    local fifo
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    # -displayfd: the server picks a free display number and writes it to fd 3.
    Xvfb -displayfd 3 -screen 0 "${SANAL_EKRAN_BOYUTU:-1280x800}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    SANAL_EKRAN_PID=$!
    local numara=""
    # Each wait here bounds a hang only: on a loaded machine these start slowly, and a
    # display without them would skip gui tests rather than fail them.
    read -r -t 120 numara <"$fifo" || true
    rm -f "$fifo"
    if [[ -z "$numara" ]]; then
        echo "sanal-ekran: Xvfb did not start; the gui tests will be skipped" >&2
        kill "$SANAL_EKRAN_PID" 2>/dev/null || true
        return 0
    fi
    export DISPLAY=":$numara"
    # A small window manager, so windows are managed as on a desktop: minimised, restored,
    # raised, moved and activated through it. Windows get no frame, so a window's pixels on
    # the screen are its content alone, where the tests look for them.
    SANAL_PENCERE_PID=""
    SANAL_PENCERE_AYARI=""
    if command -v openbox >/dev/null; then
        SANAL_PENCERE_AYARI="$(mktemp)"
        cat >"$SANAL_PENCERE_AYARI" <<'AYAR'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy><center>no</center></placement>
  <theme><keepBorder>no</keepBorder></theme>
  <desktops><number>1</number></desktops>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
AYAR
        local hazir
        hazir="$(mktemp -u)"
        openbox --config-file "$SANAL_PENCERE_AYARI" --startup "touch $hazir" >/dev/null 2>&1 &
        SANAL_PENCERE_PID=$!
        # Ready once it runs its start-up command.
        local i=0
        while [[ ! -e "$hazir" ]] && ((i++ < 1200)); do sleep 0.1; done
        if [[ ! -e "$hazir" ]]; then
            echo "sanal-ekran: openbox did not start" >&2
            kill "$SANAL_PENCERE_PID" 2>/dev/null || true
            SANAL_PENCERE_PID=""
        fi
        rm -f "$hazir"
    fi
    # A small tray host, so the tray item has somewhere to appear.
    SANAL_TEPSI_PID=""
    if command -v trayer >/dev/null; then
        trayer --edge top --align right --widthtype pixel --width 160 --height 32 \
            --SetDockType true >/dev/null 2>&1 &
        SANAL_TEPSI_PID=$!
        # Ready once its panel is mapped (it owns the tray by then).
        if command -v xwininfo >/dev/null; then
            local j=0
            until xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")'; do
                ((j++ < 1200)) || break
                sleep 0.1
            done
        fi
    fi
    trap 'kill $SANAL_TEPSI_PID $SANAL_PENCERE_PID "$SANAL_EKRAN_PID" 2>/dev/null || true
          rm -f "$SANAL_PENCERE_AYARI"' EXIT
    echo "sanal-ekran: Xvfb on $DISPLAY${SANAL_PENCERE_PID:+ with openbox}${SANAL_TEPSI_PID:+ with a tray}"
}
