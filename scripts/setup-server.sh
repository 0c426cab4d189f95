#!/usr/bin/env bash
# Puts the tool's configuration database on the Firebird server of this
# machine, so that the running web service (and the web servers of a farm)
# share it with the tool instead of each opening the file alone:
#  - installs and starts Debian's firebird3.0-server when it is missing;
#  - keeps SYSDBA's password where Debian keeps it, readable by root only;
#  - adds the alias (default "vlmcweb") to the server's databases.conf;
#  - creates the database through the server, or moves the tool's embedded
#    data/VLMCWEB.fdb into it (backed up and restored: every row is kept);
#  - creates the two tables when they are missing, with the tool's scripts;
#  - makes a server user (default VELMIC) for the tool and the service, with
#    select, insert, update and delete on the two tables and nothing more;
#  - points the VLMCWEB definition at the server (Server, Database, the
#    user's login), through the tool itself, under its writers' lock.
# A second run changes nothing. Run as root.
#
#   configvelmic-setup-server [options]
#     --program-dir DIR     the tool's program folder (default: the source
#                           tree's build/program when this script is in it,
#                           else /opt/configvelmic)
#     --defs FILE           the connection definitions file the tool uses
#                           (default /var/lib/ZVX/Share/FDConnectionDefs.ini)
#     --user NAME           the server user (default VELMIC)
#     --alias NAME          the database alias (default vlmcweb)
#   For a server other than the system's one (tests):
#     --firebird-conf DIR   its databases.conf and SYSDBA.password
#                           (default /etc/firebird/3.0)
#     --server HOST[/PORT]  as the tool and the service reach it (default localhost)
#     --data-dir DIR        where a new database file goes
#                           (default /var/lib/firebird/3.0/data)
#     --no-install          neither install nor start the server package
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)

program_dir=
defs=/var/lib/ZVX/Share/FDConnectionDefs.ini
user=VELMIC
alias=vlmcweb
conf=/etc/firebird/3.0
server=localhost
data_dir=/var/lib/firebird/3.0/data
install=1
while (($#)); do
    case $1 in
    --program-dir) program_dir=$2; shift 2 ;;
    --defs) defs=$2; shift 2 ;;
    --user) user=$2; shift 2 ;;
    --alias) alias=$2; shift 2 ;;
    --firebird-conf) conf=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    --data-dir) data_dir=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "setup-server: unknown argument '$1' (try --help)" >&2; exit 2 ;;
    esac
done

say() { echo "setup-server: $*"; }
die() { echo "setup-server: $*" >&2; exit 1; }

if [ -z "$program_dir" ]; then
    # The source tree's build, else the package's program folder.
    program_dir=$(dirname "$here")/build/program
    [ -x "$program_dir/ConfigVelmic" ] || program_dir=/opt/configvelmic
fi
tool=$program_dir/ConfigVelmic
[ -x "$tool" ] || die "the tool is not at $tool (give --program-dir)"
for s in vlmcconfig.sql VLMCTYPEDOC.sql; do
    [ -r "$program_dir/script/$s" ] || die "the creation script $program_dir/script/$s is missing"
done
# Names go into SQL and into databases.conf: plain identifiers only.
[[ $user =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] || die "the user name '$user' is not a plain identifier"
[[ $alias =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] || die "the alias '$alias' is not a plain identifier"
user=${user^^}

if ((install)); then
    [ "$(id -u)" -eq 0 ] || die "run it as root (it installs and configures the Firebird server)"
    if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed"; then
        say "installing firebird3.0-server"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq firebird3.0-server >/dev/null
    fi
    if [ -d /run/systemd/system ]; then
        systemctl enable --now firebird3.0 >/dev/null 2>&1 || die "the server did not start: systemctl status firebird3.0"
    else
        # Without systemd: Debian's init script (which starts the guardian
        # unless it runs), and at boot too.
        update-rc.d firebird3.0 defaults >/dev/null 2>&1 || true
        service firebird3.0 start >/dev/null || die "the server did not start: service firebird3.0 start"
    fi
fi

# SYSDBA's password, as Debian's package keeps it: root's alone.
pwfile=$conf/SYSDBA.password
[ -r "$pwfile" ] || die "cannot read $pwfile (run as root; dpkg-reconfigure firebird3.0 makes it)"
chmod 600 "$pwfile"
sysdba_password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pwfile" | head -n1)
[ -n "$sysdba_password" ] || die "$pwfile holds no ISC_PASSWORD"

# SQL as SYSDBA or as the user; the password goes by the environment, which
# other users cannot read, never by the command line, which they can.
as_sysdba() { ISC_USER=SYSDBA ISC_PASSWORD=$sysdba_password isql-fb -q -b "$@"; }
target=$server:$alias
query() { # sql -> the values of a one-column result
    printf 'set heading off;\n%s;\nquit;\n' "$1" | as_sysdba "$target" | tr -d ' \r' | grep -v '^$' || true
}

# The server must answer before anything is changed (a service just started
# takes a moment); its own refusal to open the security database remotely is
# an answer too.
for i in $(seq 50); do
    answer=$(echo "quit;" | as_sysdba "$server:security.db" 2>&1 || true)
    grep -qi "network request\|refused\|unavailable" <<<"$answer" || break
    [ "$i" -lt 50 ] || die "the Firebird server at $server does not answer: $answer"
    sleep 0.2
done

# The alias, on the server: the tool and the service name the database by it.
dbconf=$conf/databases.conf
alias_path=$(sed -n "s/^[[:space:]]*${alias}[[:space:]]*=[[:space:]]*\([^[:space:]#]*\).*/\1/Ip" "$dbconf" | head -n1)
if [ -z "$alias_path" ]; then
    alias_path=$data_dir/$alias.fdb
    # The server reads the file again when its time stamp, in whole seconds,
    # changes: a change within the second of the last one would go unseen.
    while [ "$(stat -c %Y "$dbconf")" -ge "$(date +%s)" ]; do sleep 0.1; done
    [ -z "$(tail -c1 "$dbconf")" ] || echo >>"$dbconf"
    printf '\n# The ConfigVelmic configuration database, shared by the tool and the web service.\n%s = %s\n' \
        "$alias" "$alias_path" >>"$dbconf"
    say "alias $alias = $alias_path added to $dbconf"
fi

embedded=$program_dir/data/VLMCWEB.fdb
if [ ! -e "$alias_path" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    if [ -e "$embedded" ]; then
        say "moving $embedded into the server's $alias_path"
        # The embedded engine opens the file only while nobody else holds it.
        mkdir -m 700 "$work/lock"
        if ! FIREBIRD_LOCK=$work/lock gbak -b -g -user SYSDBA "$embedded" "$work/vlmcweb.fbk" 2>"$work/err"; then
            grep -qi "incompatible with current\|lock" "$work/err" &&
                die "$embedded is open in another program: close the tool and stop the service, then run this again"
            die "cannot back up $embedded: $(cat "$work/err")"
        fi
        ISC_USER=SYSDBA ISC_PASSWORD=$sysdba_password gbak -c "$work/vlmcweb.fbk" "$target" \
            || die "cannot restore the backup into $target"
        say "moved; $embedded is left as it was, and the tool no longer opens it"
    else
        say "creating $alias_path through the server"
        printf "create database '%s' default character set UTF8;\nquit;\n" "$target" | as_sysdba
    fi
fi

for table in VELMICCONFIG VLMCTYPEDOC; do
    [ "$(query "select count(*) from rdb\$relations where rdb\$relation_name = '$table'")" = 1 ] && continue
    case $table in VELMICCONFIG) script=vlmcconfig.sql ;; *) script=VLMCTYPEDOC.sql ;; esac
    { cat "$program_dir/script/$script"; printf ';\ncommit;\nquit;\n'; } | as_sysdba "$target"
    say "table $table created"
done

# Sequences and prefixes of the document types are kept unique by the
# database itself (the tool creates the same indexes on an embedded file);
# the server user may only change rows, so they are made here, by the owner.
for index in VLMCTYPEDOC_SEQ_UNIQUE VLMCTYPEDOC_PREFIX_UNIQUE; do
    [ "$(query "select count(*) from rdb\$indices where rdb\$index_name = '$index'")" = 1 ] && continue
    case $index in
        VLMCTYPEDOC_SEQ_UNIQUE) ddl="create unique index $index on VLMCTYPEDOC (VTD_SEQ)" ;;
        *) ddl="create unique index $index on VLMCTYPEDOC computed by (upper(VTD_TITLENAME))" ;;
    esac
    if printf '%s;\ncommit;\nquit;\n' "$ddl" | as_sysdba "$target" >/dev/null 2>&1; then
        say "index $index created"
    else
        say "index $index not created: two document types share a sequence or prefix; mend them in the tool's" \
            "document prefix tab and run this again ('configvelmic check' names them)"
    fi
done

# Open windows learn of others' changes through an event per table, which
# these triggers post at each commit that changes its rows.
for table in VELMICCONFIG VLMCTYPEDOC; do
    trigger=${table}_CHANGED
    [ "$(query "select count(*) from rdb\$triggers where rdb\$trigger_name = '$trigger'")" = 1 ] && continue
    printf "set term ^ ;\ncreate trigger %s for %s active after insert or update or delete position 0 as begin post_event '%s'; end^\nset term ; ^\ncommit;\nquit;\n" \
        "$trigger" "$table" "$table" | as_sysdba "$target" >/dev/null
    say "trigger $trigger created"
done

# The server keeps the database open for a while after its last user left,
# so that the next start of the tool (or the service's next connection) does
# not open and read the file anew.
linger=$(query "select coalesce(rdb\$linger, 0) from rdb\$database")
if [ "${linger:-0}" -lt 60 ] 2>/dev/null; then
    printf 'alter database set linger to 60;\ncommit;\nquit;\n' | as_sysdba "$target" >/dev/null \
        && say "the server keeps the database open 60 seconds after its last user leaves"
fi

# The server user: its password stays as long as the definition holds one
# that signs in; otherwise it gets a new one.
ini_value() { # key -> the VLMCWEB definition's value (the first section, the first key)
    [ -r "$defs" ] || return 0
    awk -v want="$1" '
        function trim(s) { sub(/^[ \t\v]+/, "", s); sub(/[ \t\v\r]+$/, "", s); return s }
        { line = $0; sub(/\r$/, "", line); t = trim(line) }
        t ~ /^\[/ { name = substr(t, 2); sub(/\].*/, "", name); name = trim(name)
                    if (seen && in_section) exit; in_section = (toupper(name) == "VLMCWEB"); if (in_section) seen = 1; next }
        in_section && t !~ /^;/ && index(t, "=") {
            k = trim(substr(t, 1, index(t, "=") - 1))
            if (toupper(k) == toupper(want)) { v = trim(substr(t, index(t, "=") + 1))
                if (v ~ /^".*"$/ || v ~ /^'"'"'.*'"'"'$/) v = substr(v, 2, length(v) - 2); print v; exit } }' "$defs"
}
password=
if [ "$(ini_value User_Name | tr '[:lower:]' '[:upper:]')" = "$user" ]; then password=$(ini_value Password); fi
exists=$(query "select count(*) from sec\$users where sec\$user_name = '$user'")
signs_in() { [ -n "$password" ] && echo "quit;" | ISC_USER=$user ISC_PASSWORD=$password isql-fb -q -b "$target" >/dev/null 2>&1; }
if [ "$exists" != 1 ] || ! signs_in; then
    password=$(od -An -tx1 -N18 /dev/urandom | tr -d ' \n')
    if [ "$exists" = 1 ]; then verb=alter; done_=changed; else verb=create; done_=created; fi
    printf "%s user %s password '%s';\ncommit;\nquit;\n" "$verb" "$user" "$password" | as_sysdba "$target"
    say "server user $user $done_ with a new password"
fi

granted=$(query "select count(*) from rdb\$user_privileges where rdb\$user = '$user' and rdb\$user_type = 8
                 and rdb\$relation_name in ('VELMICCONFIG', 'VLMCTYPEDOC') and rdb\$privilege in ('S', 'I', 'U', 'D')
                 and rdb\$field_name is null")
if [ "$granted" != 8 ]; then
    printf 'grant select, insert, update, delete on %s to user %s;\n' VELMICCONFIG "$user" VLMCTYPEDOC "$user" \
        | { cat; printf 'commit;\nquit;\n'; } | as_sysdba "$target"
    say "server user $user may read and change VELMICCONFIG and VLMCTYPEDOC"
fi

printf '%s\n' "$password" | "$tool" register-server --server "$server" --database "$alias" --user "$user"
say "done: the tool and the service now share $target"
