# Sourced (after xvfb_common.sh) by the tests that run xscreensaver's daemon or panel, which refuse to
# run as root: under root everything of the user's runs as nobody. Makes the user's home ($HOME_DIR,
# with bin/vorla, this build's, and config/ for control.ini); user_env is the command prefix that
# runs a program as that user in that home, on $DISPLAY (as it is when the prefix runs), and
# run_as runs one.
as_user=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || skip "running as root without setpriv"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR/bin" "$HOME_DIR/config"
cp "$VORLA" "$HOME_DIR/bin/vorla"
user_env() {
    USER_ENV=("${as_user[@]}" env HOME="$HOME_DIR" PATH="$HOME_DIR/bin:/usr/bin:/bin" DISPLAY="$DISPLAY"
        VORLA_DEBUG=1 VORLA_CONFIG_DIR="$HOME_DIR/config" ASAN_OPTIONS=detect_leaks=0 NO_AT_BRIDGE=1)
}
run_as() {
    user_env
    "${USER_ENV[@]}" "$@"
}
# The home and everything in it belong to the user.
give_home() {
    chmod -R a+rwX "$WORK"
    [ ${#as_user[@]} = 0 ] || chown -R nobody:nogroup "$HOME_DIR"
}
