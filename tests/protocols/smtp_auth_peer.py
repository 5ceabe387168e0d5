# An aiosmtpd server with authentication for the esmtp tests: listens on a
# loopback port of its own choosing (harness/bound_smtp.py), writes it to
# the file named first, and logs to the file named second the mechanism of
# every successful login ("auth MECH user") and every message received
# ("mail FROM TO...").  The third argument says
# what AUTH offers: "cram" (CRAM-MD5, LOGIN, PLAIN), "login" or "plain"
# alone, or "none" (no AUTH at all).  The password is "secret".
import base64, hashlib, hmac, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import bound_smtp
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

kw = {}
if mode != "none":
    exclude = {"cram": [], "login": ["PLAIN", "CRAM-MD5"], "plain": ["LOGIN", "CRAM-MD5"]}[mode]
    kw = dict(authenticator=check, auth_require_tls=False, auth_exclude_mechanism=exclude)
bound_smtp.serve(Handler(), port_file, 60, **kw)
