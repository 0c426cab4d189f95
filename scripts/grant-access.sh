#!/usr/bin/env bash
# Lets an ordinary user run the tool from the source tree: the group
# configvelmic (the same one the Debian package uses) gets the shared
# definitions folder and the demo payroll database, and the user joins it.
# Run as root:  scripts/grant-access.sh <user> [definitions-file]
set -euo pipefail
user=$1
defs=${2:-/var/lib/ZVX/Share/FDConnectionDefs.ini}
group=configvelmic
share=$(dirname "$defs")
demo=$(dirname "$share")/demo
getent group "$group" >/dev/null || groupadd --system "$group"
id -nG "$user" | tr ' ' '\n' | grep -qx "$group" || usermod -aG "$group" "$user"
for d in "$share" "$demo"; do
  [ -d "$d" ] || continue
  chgrp -R "$group" "$d"
  chmod -R g+rwX "$d"
  chmod g+s "$d"
done
# It holds passwords: its group, not everybody.
[ -f "$defs" ] && chmod o-rwx "$defs"
chmod o+x "$(dirname "$share")"
