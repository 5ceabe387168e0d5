#!/bin/sh
# Starts a throwaway MariaDB server on a free loopback port for the mysql
# scheme tests: everything under the directory given ($1), which gets `port`
# once the server answers and the test database and users exist, and `pid`.
# Users: tovra/secret (mysql_native_password, the default) and tovraold,
# whose account asks for the pre-4.1 scramble.  Exits 77 without the server.
set -eu
TMP=$1
PATH=$PATH:/usr/sbin:/usr/bin
command -v mariadbd >/dev/null || exit 77
command -v mariadb-install-db >/dev/null || exit 77
mkdir -p $TMP/tmp
ME=$(id -un)
if ! mariadb-install-db --no-defaults --datadir=$TMP/data --tmpdir=$TMP/tmp --user=$ME --skip-test-db >$TMP/install.log 2>&1; then
  cat $TMP/install.log >&2
  exit 1
fi
# The free port is found by binding port 0 and letting it go again; a test
# running beside this one may take it first, so a server that cannot bind
# is started again on another.
for attempt in 1 2 3; do
  PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  rm -f $TMP/sock $TMP/pid.file
  timeout 300 mariadbd --no-defaults --user=$ME --datadir=$TMP/data --tmpdir=$TMP/tmp --socket=$TMP/sock --pid-file=$TMP/pid.file \
    --port=$PORT --bind-address=127.0.0.1 --skip-name-resolve --skip-log-bin \
    --innodb-buffer-pool-size=16M --secure-auth=0 --log-error=$TMP/error.log </dev/null >/dev/null 2>&1 & PID=$!
  echo $PID > $TMP/pid
  n=0 up=no
  until mariadb-admin --no-defaults --socket=$TMP/sock -u$ME ping >/dev/null 2>&1; do
    kill -0 $PID 2>/dev/null || break
    n=$((n+1)); [ $n -lt 600 ] || break
    sleep 0.1
  done
  if mariadb-admin --no-defaults --socket=$TMP/sock -u$ME ping >/dev/null 2>&1; then up=yes; break; fi
  kill $PID 2>/dev/null || true
  wait $PID 2>/dev/null || true
done
if [ $up != yes ]; then
  cat $TMP/error.log >&2
  exit 1
fi
# The test stops the server when it ends; one that dies before (a failing
# allocation, a crash) is watched for, so the server goes with it.
W=$PPID
while [ "${W:-1}" -gt 1 ] && ! ps -o comm= -p "$W" | grep -q '^tovra'; do W=$(ps -o ppid= -p "$W" | tr -d ' '); done
if [ "${W:-1}" -gt 1 ]; then
  (while kill -0 "$W" 2>/dev/null && kill -0 $PID 2>/dev/null; do sleep 0.2; done; kill $PID 2>/dev/null) \
    </dev/null >/dev/null 2>&1 &
fi
mariadb --no-defaults --socket=$TMP/sock -u$ME <<'SQL'
CREATE DATABASE tovratest;
CREATE USER 'tovra'@'%' IDENTIFIED BY 'secret';
GRANT ALL ON tovratest.* TO 'tovra'@'%';
CREATE USER 'tovraold'@'%' IDENTIFIED VIA mysql_old_password USING PASSWORD('secret');
GRANT ALL ON tovratest.* TO 'tovraold'@'%';
GRANT PROCESS, CONNECTION ADMIN ON *.* TO 'tovra'@'%';
SQL
echo $PORT > $TMP/port
