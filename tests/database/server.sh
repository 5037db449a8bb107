#!/usr/bin/env bash
# The database tests' throwaway PostgreSQL server: server.sh start STATE | stop STATE.
# CTest runs `start` as the setup of the fixture that every database test requires and `stop` as
# its cleanup, which CTest runs whether the tests passed or not. `start` makes a scratch folder,
# runs initdb there as an unprivileged user (initdb and the server refuse root; as root the
# folder is given to nobody), and starts the server with its Unix socket in that folder and no
# TCP port at all. It writes the libpq connection string of the server's own database to STATE;
# the tests make one database per test on it. A watcher ends the server when the ctest that
# started it ends without its cleanup (killed, interrupted). A server that cannot be started
# fails `start`, and with it every test that needs it.
set -euo pipefail

action=$1 state=$2
bin=/usr/lib/postgresql/15/bin

# Runs a command as the server's user: nobody when run as root, else the user running this.
as_server_user() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

# The folder of the server STATE names, if any.
folder_of() {
  [[ -f $1 ]] && sed -n 's/^host=\([^ ]*\) .*/\1/p' "$1"
}

stop_server() {
  local dir
  dir=$(folder_of "$state") || true
  if [[ -n $dir && -d $dir/data ]]; then
    as_server_user "$bin/pg_ctl" stop -D "$dir/data" -m immediate -s >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state"
}

case $action in
  start)
    # A server left by a run that was killed before its cleanup goes first.
    stop_server
    [[ -x $bin/initdb ]] || {
      echo "no $bin/initdb: install the postgresql package (./test.sh does)" >&2
      exit 1
    }
    # Below /tmp, which every user may pass through, and short: a socket's path holds at most
    # 107 bytes.
    dir=$(mktemp -d /tmp/bank-pg.XXXXXX)
    [[ $(id -u) -eq 0 ]] && chown 65534:65534 "$dir"
    # Any port number but 5432's, which Debian's own cluster takes: with no TCP it only names
    # the socket's file.
    port=55432
    if ! as_server_user env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$bin/initdb" -D "$dir/data" \
      -U bank_test --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
    # The tests' data is thrown away at the end, so nothing is flushed; enough connections for
    # every test at once, each with sixteen clients of its own.
    options="-c listen_addresses='' -c unix_socket_directories=$dir -p $port"
    options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    options+=" -c max_connections=400 -c shared_buffers=64MB"
    if ! as_server_user env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$bin/pg_ctl" start -w -t 60 \
      -D "$dir/data" -l "$dir/server.log" -o "$options" >/dev/null; then
      cat "$dir/server.log" >&2 || true
      exit 1
    fi
    echo "host=$dir port=$port user=bank_test dbname=postgres" >"$state"
    # The watcher: the ctest that runs this script is its parent. Detached, and with none of the
    # test's descriptors, which ctest reads to their end.
    setsid bash -c '
      while kill -0 "$1" 2>/dev/null; do sleep 1; done
      if [[ -d $2/data ]]; then
        if [[ $(id -u) -eq 0 ]]; then
          setpriv --reuid=65534 --regid=65534 --clear-groups "$3/pg_ctl" stop -D "$2/data" -m immediate
        else
          "$3/pg_ctl" stop -D "$2/data" -m immediate
        fi
        rm -rf "$2"
      fi' watcher "$PPID" "$dir" "$bin" </dev/null >/dev/null 2>&1 &
    echo "database test server: socket in $dir, port $port"
    ;;
  stop)
    stop_server
    echo "database test server stopped"
    ;;
  *)
    echo "usage: server.sh start|stop STATE" >&2
    exit 2
    ;;
esac
