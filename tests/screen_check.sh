# What the checks that drive the real program on an X server of their own
# share, sourced by them (tests/canvas/board_check.sh,
# tests/shapes/structured/card_undo_check.sh). The caller sets `app` (the
# program), `lesson` (the lesson it opens and saves), `out` (the folder of
# the screenshots and app.log) and `app_pid=` (empty) before it starts.
#
# Waiting: a check waits on what it looks for, never on the clock: a pixel
# of the command bar, the screen changing after an action and then settling,
# the saved lesson on disk. Each wait gives up after `limit` seconds (120
# unless the caller sets it; a hang). The sleeps inside the xdotool commands
# pace the input itself (the speed of a stroke, a hold), as a hand does.
# Coordinates are for 1920 x 1080.
limit=${limit:-120}
screen_sum() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1; }
shot() { import -window root "$out/$1.png"; }
# Whether the program is idle: none of its threads runs or waits to run (a
# program that is still handling input or painting has one that does, also
# while a loaded machine gives it no time).
idle() {
  local stat line
  for stat in /proc/"$app_pid"/task/*/stat; do
    read -r line <"$stat" 2>/dev/null || continue
    line=${line##*) }
    [ "${line%% *}" != R ] || return 1
  done
}
# Until the program is idle and the screen holds still: two grabs alike, with
# the program idle before and after them.
settle() {
  local previous= current deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if idle; then
      current=$(screen_sum)
      [ "$current" = "$previous" ] && idle && return 0
      previous=$current
    else
      previous=
      sleep 0.05
    fi
  done
  echo "the screen never settled"; shot "unsettled"; exit 1
}
# act WHAT COMMAND...: gives the input, then waits until the screen shows a
# change and settles again.
act() {
  local what=$1 before deadline=$((SECONDS + limit))
  shift
  before=$(screen_sum)
  "$@"
  while [ "$(screen_sum)" = "$before" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "nothing changed on the screen after: $what"; shot "stuck"; exit 1; }
    sleep 0.05
  done
  settle
}
# Starts the program on the lesson and waits until its command bar shows
# (the dark bar under the page) and the screen holds still.
start() {
  "$app" "$lesson" >>"$out/app.log" 2>&1 &
  app_pid=$!
  local deadline=$((SECONDS + limit))
  until [ "$(pixel 1000 1075)" = "#383838" ]; do
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended at start:"; tail -20 "$out/app.log"; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "the command bar never showed"; exit 1; }
    sleep 0.1
  done
  settle
}
stop() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=; }
click() { act "click $1 $2" xdotool mousemove "$1" "$2" click 1; }
# drag X Y DX DY N: a straight drag in N steps.
drag() {
  local steps=() i
  for i in $(seq 1 "$5"); do
    steps+=(mousemove $(($1 + $3 * i / $5)) $(($2 + $4 * i / $5)) sleep 0.03)
  done
  act "drag $1 $2" xdotool mousemove "$1" "$2" mousedown 1 sleep 0.05 "${steps[@]}" sleep 0.1 mouseup 1
}
# home, save (then waits until the lesson on disk is a new, whole file); the
# home popup closes by itself when Save is chosen
save() {
  local before deadline
  before=$(stat -c '%y %s %i' "$lesson")
  click 1888 1055
  xdotool mousemove 1685 973 click 1
  deadline=$((SECONDS + limit))
  until [ "$(stat -c '%y %s %i' "$lesson")" != "$before" ] && unzip -tq "$lesson" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the lesson was not saved"; exit 1; }
    sleep 0.1
  done
  settle
}
