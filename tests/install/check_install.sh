#!/usr/bin/env bash
# Installs the program as a user's system would and uses it as a user would:
#   check_install.sh <build dir> <source dir>
# 1. cmake --install into a scratch prefix; the installed program starts
#    with a fresh HOME, copies the demo bank into the user's data folder and
#    shows its size; a favourite written into the user's database survives a
#    restart; not one file of the installation changes.
# 2. cpack builds the .deb; its files unpack where the menu and the icon
#    theme find them; lintian (where installed) reports no error.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap '[ -z "${pid:-}" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
[ -L "$prefix/bin/zhituxue" ] || fail "bin/zhituxue is not the link to the program"
[ ! -e "$prefix/lib/zhituxue/zhituxue.portable" ] || fail "the installation carries the portable marker"
for f in lib/zhituxue/zhituxue lib/zhituxue/data/Qm_Data.db3 lib/zhituxue/images/Splash.jpg \
         lib/zhituxue/settings.ini lib/zhituxue/predate.ini share/applications/zhituxue.desktop \
         share/metainfo/zhituxue.metainfo.xml share/icons/hicolor/48x48/apps/zhituxue.png \
         share/icons/hicolor/256x256/apps/zhituxue.png; do
  [ -s "$prefix/$f" ] || fail "missing after install: $f"
done
hashes() { (cd "$prefix" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
hashes > "$work/before"

export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
export QT_LOGGING_RULES="zhitu.app.info=true"
export QTWEBENGINE_DISABLE_SANDBOX=1
export ZHITU_INSTANCE_DIR=$work

# Starts the installed program, waits for its main window, then ends it.
run_once() {
  local out=$1
  "$prefix/bin/zhituxue" > "$out" 2>&1 &
  pid=$!
  for _ in $(seq 1 120); do
    grep -q "main window shown:" "$out" && break
    kill -0 "$pid" 2>/dev/null || { cat "$out" >&2; fail "the program ended before its main window showed"; }
    sleep 0.5
  done
  grep -q "main window shown:" "$out" || { cat "$out" >&2; fail "no main window within a minute"; }
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=
}

run_once "$work/run1.log"
grep -q "安装方式" "$work/run1.log" || fail "the program did not say it runs installed"
count=$(grep -o "正式版试题量：[0-9]*" "$work/run1.log" | grep -o "[0-9]*$")
[ "${count:-0}" -gt 0 ] || fail "the main window showed no question count"
db=$HOME/.local/share/zhituxue/data/Qm_Data.db3
[ -s "$db" ] || fail "the user's database was not made from the template"
ls "$HOME/.local/share/zhituxue/log/"*Log.txt > /dev/null || fail "no log in the user's data folder"

key=$(sed -n 's/^key=//p' "$src/data/settings.ini")
sql() { printf "PRAGMA key = '%s';\n%s\n" "$key" "$1" | sqlcipher "$db" | tail -n 1; }
sql "insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (424242, 1, 1, 1);" > /dev/null
[ "$(sql 'select count(*) from tbl_collect where LEVEL_ID=424242;')" = 1 ] || fail "the favourite was not written"

run_once "$work/run2.log"
[ "$(sql 'select count(*) from tbl_collect where LEVEL_ID=424242;')" = 1 ] || fail "the favourite did not survive a restart"
grep -q "正式版试题量：$count" "$work/run2.log" || fail "the second start showed another count"
# The first run was ended by a signal: its lock, beside the user's database, is taken over.
grep -q "已接管数据文件夹：$HOME/.local/share/zhituxue/data" "$work/run2.log" ||
  fail "the second start did not take over the user's data folder's lock"
grep -q "^pid=" "$HOME/.local/share/zhituxue/data/Qm_Data.lock" || fail "no lock beside the user's database"

hashes > "$work/after"
diff -u "$work/before" "$work/after" || fail "files of the installation changed"
echo "installed program: count $count, favourite kept, installation unchanged"

# --- the Debian package ---------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" > "$work/cpack.log") || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/deb/zhituxue_*.deb)
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/zhituxue usr/lib/zhituxue/zhituxue usr/lib/zhituxue/data/Qm_Data.db3 \
         usr/share/applications/zhituxue.desktop usr/share/metainfo/zhituxue.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/zhituxue.png usr/share/doc/zhituxue/copyright \
         usr/share/doc/zhituxue/changelog.gz usr/share/man/man1/zhituxue.1.gz; do
  [ -e "$work/root/$f" ] || fail "the package lacks $f"
done
[ "$(readlink "$work/root/usr/bin/zhituxue")" = "../lib/zhituxue/zhituxue" ] || fail "usr/bin/zhituxue points elsewhere"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6webenginewidgets6 libsqlcipher0 fonts-noto-cjk; do
  case "$depends" in *"$d"*) ;; *) fail "the package does not depend on $d: $depends" ;; esac
done
if command -v lintian > /dev/null; then
  lintian --allow-root "$deb" > "$work/lintian.log" 2>&1 || true
  if grep -q '^E:' "$work/lintian.log"; then cat "$work/lintian.log" >&2; fail "lintian reports errors"; fi
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/zhituxue.metainfo.xml" > /dev/null \
    || fail "appstreamcli rejects the metainfo"
fi
echo "package: $(basename "$deb"), $(dpkg-deb -c "$deb" | wc -l) entries"
