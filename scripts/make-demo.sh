#!/usr/bin/env bash
# A small Firebird payroll database with a company record, and its connection
# definition, so that a newcomer can pick a payroll database at once.
#   scripts/make-demo.sh <connection-definitions-file>
set -euo pipefail
defs=${1:-/var/lib/ZVX/Share/FDConnectionDefs.ini}
share=$(dirname "$defs")
demo_dir=$(dirname "$share")/demo
db=$demo_dir/PAYROLL_DEMO.fdb
mkdir -p "$share" "$demo_dir"
chmod 750 "$share" "$demo_dir"

if [ ! -f "$db" ]; then
  sql=$(mktemp)
  cat >"$sql" <<SQL
SET NAMES UTF8;
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE COMPANYINFO (CMPNY_TCOMPANYNAME VARCHAR(200), CMPNY_ECOMPANYNAME VARCHAR(200));
COMMIT;
INSERT INTO COMPANYINFO VALUES ('บริษัท ตัวอย่าง จำกัด', 'Demo Company Limited');
COMMIT;
SQL
  # A lock folder of its own: run as root, the engine would otherwise make its
  # default one root's, and other users' embedded databases could not open.
  lock=$(mktemp -d)
  FIREBIRD_LOCK=$lock isql-fb -q -i "$sql"
  rm -rf "$sql" "$lock"
fi

if [ ! -f "$defs" ] || ! grep -qi '^\s*\[DEMO_PAYROLL\]' "$defs"; then
  [ -f "$defs" ] || { : >"$defs"; chmod 640 "$defs"; }
  if [ -s "$defs" ] && [ "$(tail -c1 "$defs" | od -An -c | tr -d ' ')" != '\n' ]; then printf '\r\n' >>"$defs"; fi
  printf '[DEMO_PAYROLL]\r\nDriverID=FB\r\nDatabase=%s\r\nUser_Name=sysdba\r\nCharacterSet=UTF8\r\n' "$db" >>"$defs"
fi
echo "Demo payroll database: $db (definition DEMO_PAYROLL in $defs)"
