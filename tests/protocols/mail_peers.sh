#!/bin/sh
# Starts aiosmtpd and dovecot (pop3 and imap) on free loopback ports for the
# mail scheme tests: everything under the directory given ($1), which gets
# `ports` (smtp pop imap) once both servers listen on all three, and `pids`.
# As root both servers run as nobody, since dovecot will not serve mail as
# uid 0.  The SMTP server listens on a port of its own choosing and writes
# it to a file; dovecot cannot, so its ports are chosen here, and chosen
# again when another process took one before dovecot listened on it.
set -eu
TMP=$1
HARNESS="$(cd "$(dirname "$0")/../harness" && pwd)"
command -v dovecot >/dev/null || exit 77
/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || exit 77
mkdir -p $TMP/mail
AS=""
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$(dirname "$TMP")"; chown nobody:nogroup $TMP $TMP/mail
  AS="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
U=$($AS id -un) G=$($AS id -gn) UID_=$($AS id -u) GID_=$($AS id -g)
echo 'tovra:{PLAIN}secret' > $TMP/passwd; chmod 644 $TMP/passwd
$AS timeout 120 /usr/bin/python3 $HARNESS/bound_smtp.py $TMP/smtp.port $TMP/mail/tovra \
  >$TMP/smtp.log 2>&1 </dev/null & SPID=$!
n=0
until [ -s $TMP/smtp.port ]; do
  kill -0 $SPID 2>/dev/null && [ $n -lt 400 ] || { cat $TMP/smtp.log >&2; exit 1; }
  n=$((n+1)); sleep 0.05
done
SMTP=$(cat $TMP/smtp.port)
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  set -- $(/usr/bin/python3 -c 'import socket
ss=[socket.socket() for _ in range(2)]
[s.bind(("127.0.0.1",0)) for s in ss]
print(*[s.getsockname()[1] for s in ss])')
  POP=$1 IMAP=$2
  cat > $TMP/dovecot.conf <<CONF
protocols = imap pop3
listen = 127.0.0.1
base_dir = $TMP/run
state_dir = $TMP/state
log_path = $TMP/dovecot.log
ssl = no
auth_mechanisms = plain login cram-md5
auth_failure_delay = 0
default_internal_user = $U
default_internal_group = $G
default_login_user = $U
mail_location = maildir:$TMP/mail/%u
passdb {
  driver = passwd-file
  args = $TMP/passwd
}
userdb {
  driver = static
  args = uid=$UID_ gid=$GID_ home=$TMP/mail/%u
}
service imap-login {
  chroot =
  inet_listener imap {
    port = $IMAP
  }
}
service pop3-login {
  chroot =
  inet_listener pop3 {
    port = $POP
  }
}
service anvil {
  chroot =
}
CONF
  $AS timeout 120 dovecot -F -c $TMP/dovecot.conf >/dev/null 2>&1 </dev/null & DPID=$!
  echo $DPID > $TMP/dovecot.pid
  echo "$SPID $DPID" > $TMP/pids
  R=0
  /usr/bin/python3 $HARNESS/held_ports.py $TMP/dovecot.pid $POP $IMAP || R=$?
  [ $R != 0 ] || break
  kill $DPID 2>/dev/null || true
  wait $DPID 2>/dev/null || true
  [ $R = 2 ] && [ $attempt -lt 10 ] || { kill $SPID; exit 1; }
done
echo "$SMTP $POP $IMAP" > $TMP/ports
