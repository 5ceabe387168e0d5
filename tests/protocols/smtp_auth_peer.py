# An aiosmtpd server with authentication for the esmtp tests: binds a free
# loopback port, writes it to the file named first, and logs to the file
# named second the mechanism of every successful login ("auth MECH user")
# and every message received ("mail FROM TO...").  The third argument says
# what AUTH offers: "cram" (CRAM-MD5, LOGIN, PLAIN), "login" or "plain"
# alone, or "none" (no AUTH at all).  The password is "secret".
import base64, hashlib, hmac, os, socket, sys, threading, time
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

port_file, log_file, mode = sys.argv[1], sys.argv[2], sys.argv[3]

def log(line):
    with open(log_file, "a") as f: f.write(line + "\n")

def check(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.password == b"secret"
    if ok: log("auth %s %s" % (mechanism, data.login.decode()))
    return AuthResult(success=ok, handled=False)

class Handler:
    async def handle_DATA(self, server, session, envelope):
        log("mail %s %s" % (envelope.mail_from, " ".join(envelope.rcpt_tos)))
        return "250 OK"

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<12345.67890@test.example>"
        resp = await server.challenge_auth(challenge)
        if not isinstance(resp, bytes): return AuthResult(success=False, handled=False)
        user, _, digest = resp.partition(b" ")
        want = hmac.new(b"secret", challenge, hashlib.md5).hexdigest().encode()
        if digest != want: return AuthResult(success=False, handled=False)
        log("auth CRAM-MD5 %s" % user.decode())
        return AuthResult(success=True, auth_data=user)

s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
kw = {}
if mode != "none":
    exclude = {"cram": [], "login": ["PLAIN", "CRAM-MD5"], "plain": ["LOGIN", "CRAM-MD5"]}[mode]
    kw = dict(authenticator=check, auth_require_tls=False, auth_exclude_mechanism=exclude)
c = Controller(Handler(), hostname="127.0.0.1", port=port, **kw)
c.start()
with open(port_file + ".tmp", "w") as f: f.write(str(port))
os.rename(port_file + ".tmp", port_file)
time.sleep(60)
c.stop()
