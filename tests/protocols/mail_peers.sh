#!/bin/sh
# Starts aiosmtpd and dovecot (pop3 and imap) on free loopback ports for the
# mail scheme tests: everything under the directory given ($1), which gets
# `ports` (smtp pop imap) once all three answer, and `pids`.  As root both
# servers run as nobody, since dovecot will not serve mail as uid 0.
set -eu
TMP=$1
command -v dovecot >/dev/null || exit 77
/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || exit 77
set -- $(/usr/bin/python3 -c 'import socket
ss=[socket.socket() for _ in range(3)]
[s.bind(("127.0.0.1",0)) for s in ss]
print(*[s.getsockname()[1] for s in ss])')
SMTP=$1 POP=$2 IMAP=$3
mkdir -p $TMP/mail
AS=""
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$(dirname "$TMP")"; chown nobody:nogroup $TMP $TMP/mail
  AS="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
U=$($AS id -un) G=$($AS id -gn) UID_=$($AS id -u) GID_=$($AS id -g)
echo 'tovra:{PLAIN}secret' > $TMP/passwd; chmod 644 $TMP/passwd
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
$AS timeout 120 /usr/bin/python3 -m aiosmtpd -n -l 127.0.0.1:$SMTP -c aiosmtpd.handlers.Mailbox $TMP/mail/tovra \
  >$TMP/smtp.log 2>&1 </dev/null & SPID=$!
$AS timeout 120 dovecot -F -c $TMP/dovecot.conf >/dev/null 2>&1 </dev/null & DPID=$!
echo "$SPID $DPID" > $TMP/pids
for p in $SMTP $POP $IMAP; do
  n=0
  until /usr/bin/python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$p),1)" 2>/dev/null; do
    n=$((n+1)); [ $n -lt 200 ] || exit 1; sleep 0.05
  done
done
echo "$SMTP $POP $IMAP" > $TMP/ports
