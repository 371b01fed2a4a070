# Sourced by the test command: starts a virtual display (Xvfb), a private PulseAudio server
# with two playback devices and two virtual microphones, and a private session bus with a Secret
# Service (credential store), and stops them all when the shell exits.
#
# Exports DISPLAY, XDG_RUNTIME_DIR, PULSE_SERVER, DBUS_SESSION_BUS_ADDRESS, and for tests:
#   ZARNU_TEST_SINKS  the two playback devices, space-separated ("zarnu_speakers zarnu_headphones")
#   ZARNU_TEST_MIC_FEED  the sink whose sound the default microphone ("virtual_mic") hears
#   ZARNU_TEST_MIC_FEED_2  the sink whose sound the second microphone ("virtual_mic_2") hears

zarnu_test_env_dir=$(mktemp -d /tmp/zarnu-test-env.XXXXXX)
chmod 700 "$zarnu_test_env_dir"

zarnu_stop_test_env() {
    [[ -n "${zarnu_xvfb_pid:-}" ]] && kill "$zarnu_xvfb_pid" 2>/dev/null
    [[ -n "${PULSE_SERVER:-}" ]] && pactl exit 2>/dev/null
    [[ -n "${zarnu_keyring_pid:-}" ]] && kill "$zarnu_keyring_pid" 2>/dev/null
    [[ -n "${zarnu_bus_pid:-}" ]] && kill "$zarnu_bus_pid" 2>/dev/null
    rm -rf "$zarnu_test_env_dir"
}
trap zarnu_stop_test_env EXIT

# Display: the first free one from :90 on. -noreset keeps the server up when its last client
# leaves, so a test that connects right after another disconnected is not refused mid-reset.
for display in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$zarnu_test_env_dir/xvfb.log" 2>&1 &
    zarnu_xvfb_pid=$!
    export DISPLAY=":$display"
    break
done
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${DISPLAY#:} ]] && break
    sleep 0.1
done

# Sound server.
export XDG_RUNTIME_DIR="$zarnu_test_env_dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat >"$zarnu_test_env_dir/pulse.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=zarnu_speakers sink_properties="device.description='Test Speakers'"
load-module module-null-sink sink_name=zarnu_headphones sink_properties="device.description='Test Headphones'"
load-module module-null-sink sink_name=mic_feed sink_properties="device.description='Microphone Feed'"
load-module module-remap-source master=mic_feed.monitor source_name=virtual_mic source_properties="device.description='Virtual Microphone'"
load-module module-null-sink sink_name=mic_feed_2 sink_properties="device.description='Second Microphone Feed'"
load-module module-remap-source master=mic_feed_2.monitor source_name=virtual_mic_2 source_properties="device.description='Second Microphone'"
set-default-sink zarnu_speakers
set-default-source virtual_mic
PA
pulseaudio -n -F "$zarnu_test_env_dir/pulse.pa" --exit-idle-time=-1 --daemonize=yes \
    --log-target=file:"$zarnu_test_env_dir/pulse.log"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
export ZARNU_TEST_SINKS="zarnu_speakers zarnu_headphones"
export ZARNU_TEST_MIC_FEED="mic_feed"
export ZARNU_TEST_MIC_FEED_2="mic_feed_2"

# Session bus and credential store: gnome-keyring's Secret Service with a login keyring of its
# own, unlocked with an empty password, kept in this run's folder.
if command -v dbus-daemon >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
    zarnu_bus_info=$(dbus-daemon --session --fork --nopidfile \
        --address="unix:path=$zarnu_test_env_dir/bus" --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$zarnu_bus_info")
    zarnu_bus_pid=$(sed -n 2p <<<"$zarnu_bus_info")
    mkdir -p "$zarnu_test_env_dir/data"
    XDG_DATA_HOME="$zarnu_test_env_dir/data" gnome-keyring-daemon --foreground --unlock \
        --components=secrets <<<"" >"$zarnu_test_env_dir/keyring.log" 2>&1 &
    zarnu_keyring_pid=$!
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q true && break
        sleep 0.1
    done
fi
