#!/usr/bin/env bash
# The database tests' throwaway PostgreSQL servers: server.sh start STATE | stop STATE, and for
# the tests that start servers of their own (a server killed and started again, a standby, TLS):
#   server.sh start STATE PORT      the server on 127.0.0.1:PORT too (TLS=1: with a certificate
#                                   of a root made here, in the folder's tls/)
#   server.sh standby STATE PRIMARY PORT   a synchronous standby of the server PRIMARY names
#   server.sh kill STATE | restart STATE | promote STATE
# WATCH=PID: the process whose end stops the server (by default the one that ran this).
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

tcp_port=${3:-}
watched=${WATCH:-$PPID}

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

# Starts the server of folder $1 with the options kept in $1/options.
run_server() {
  if ! as_server_user env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$bin/pg_ctl" start -w -t 60 \
    -D "$1/data" -l "$1/server.log" -o "$(cat "$1/options")" >/dev/null; then
    cat "$1/server.log" >&2 || true
    return 1
  fi
}

# The watcher: once the process it watches is gone, the server of folder $1 goes. Detached, and
# with none of the caller's descriptors, which ctest reads to their end.
watch_server() {
  setsid bash -c '
    while kill -0 "$1" 2>/dev/null; do sleep 1; done
    if [[ -d $2/data ]]; then
      if [[ $(id -u) -eq 0 ]]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$3/pg_ctl" stop -D "$2/data" -m immediate
      else
        "$3/pg_ctl" stop -D "$2/data" -m immediate
      fi
      rm -rf "$2"
    fi' watcher "$watched" "$1" "$bin" </dev/null >/dev/null 2>&1 &
}

# A root certificate and the server's, for 127.0.0.1, in folder $1/tls.
make_certificates() {
  local tls=$1/tls
  mkdir -p "$tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=bank-test-root \
    -keyout "$tls/root.key" -out "$tls/root.crt" >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 \
    -keyout "$tls/server.key" -out "$tls/server.csr" >/dev/null 2>&1
  printf 'subjectAltName=IP:127.0.0.1\n' >"$tls/ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/root.crt" -CAkey "$tls/root.key" \
    -CAcreateserial -days 2 -extfile "$tls/ext" -out "$tls/server.crt" >/dev/null 2>&1
  chmod 600 "$tls/server.key"
  [[ $(id -u) -eq 0 ]] && chown -R 65534:65534 "$tls"
  chmod 755 "$tls"
  chmod 644 "$tls/root.crt"
}

case $action in
  kill)
    dir=$(folder_of "$state")
    as_server_user "$bin/pg_ctl" stop -D "$dir/data" -m immediate -s >/dev/null 2>&1 || true
    ;;
  restart)
    dir=$(folder_of "$state")
    run_server "$dir"
    ;;
  promote)
    dir=$(folder_of "$state")
    as_server_user "$bin/pg_ctl" promote -w -t 60 -D "$dir/data" >/dev/null
    ;;
  standby)
    primary=$(folder_of "$3")
    tcp_port=$4
    stop_server
    dir=$(mktemp -d /tmp/bank-pg.XXXXXX)
    [[ $(id -u) -eq 0 ]] && chown 65534:65534 "$dir"
    # A copy of the primary streaming from it, known to it by the name synchronous_standby_names
    # may list.
    if ! as_server_user "$bin/pg_basebackup" -D "$dir/data" -R -X stream --no-sync --checkpoint=fast \
      -d "host=$primary port=$(sed -n 's/.* port=\([0-9]*\) .*/\1/p' "$3") user=bank_test application_name=standby" \
      >"$dir/basebackup.log" 2>&1; then
      cat "$dir/basebackup.log" >&2
      exit 1
    fi
    echo "-c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -p $tcp_port -c fsync=off" >"$dir/options"
    run_server "$dir"
    echo "host=$dir port=$tcp_port user=bank_test dbname=postgres" >"$state"
    watch_server "$dir"
    ;;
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
    port=${tcp_port:-55432}
    if ! as_server_user env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$bin/initdb" -D "$dir/data" \
      -U bank_test --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
    if [[ -z $tcp_port ]]; then
      # The tests' data is thrown away at the end, so nothing is flushed; enough connections for
      # every test at once, each with sixteen clients of its own.
      options="-c listen_addresses='' -c unix_socket_directories=$dir -p $port"
      options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
      options+=" -c max_connections=400 -c shared_buffers=64MB"
    else
      # A server of one test, which kills it and starts it again: a commit it answered must
      # outlive the kill (synchronous_commit stays on; fsync may be off, since the machine
      # itself does not go down). Replication for a standby.
      options="-c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -p $port"
      options+=" -c fsync=off -c max_connections=100 -c shared_buffers=32MB"
      options+=" -c wal_level=replica -c max_wal_senders=4"
      if [[ ${TLS:-} == 1 ]]; then
        make_certificates "$dir"
        options+=" -c ssl=on -c ssl_cert_file=$dir/tls/server.crt -c ssl_key_file=$dir/tls/server.key"
      fi
    fi
    # initdb's pg_hba.conf lets this machine's replication connections in: a standby's copy and
    # its stream.
    echo "$options" >"$dir/options"
    run_server "$dir" || exit 1
    echo "host=$dir port=$port user=bank_test dbname=postgres" >"$state"
    watch_server "$dir"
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
