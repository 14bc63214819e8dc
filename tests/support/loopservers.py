"""Mail and FTP servers on a free loopback port, for the tests (run by Debian's /usr/bin/python3,
which python3-aiosmtpd and python3-pyftpdlib serve).

    loopservers.py smtp MAILDIR [--user NAME] [--refuse PREFIX] [--tls starttls|implicit]
    loopservers.py ftp ROOT [--user NAME]

The password of --user comes from the environment variable LOOP_PASSWORD. Once listening, the
server prints "PORT <n>" on a line of its own and serves until it is killed.

The mail server keeps each message in MAILDIR (a Maildir, aiosmtpd's Mailbox handler) and writes
beside it, in MAILDIR/decoded, one JSON file per message with what a mail reader would show:
envelope, headers (the subject decoded), text body and attachments (name, bytes in base64).
Recipients starting with PREFIX are refused (550). With --tls the server offers STARTTLS, or
speaks TLS from the start, under a self-signed certificate made for the run (one no client trusts).
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import sys
import warnings

warnings.simplefilter("ignore")


def serve_smtp(args):
    from aiosmtpd.handlers import Mailbox
    from aiosmtpd.smtp import SMTP, AuthResult

    for sub in ("tmp", "new", "cur", "decoded"):
        os.makedirs(os.path.join(args.root, sub), exist_ok=True)
    decoded_dir = os.path.join(args.root, "decoded")
    password = os.environ.get("LOOP_PASSWORD", "")

    class Handler(Mailbox):
        count = 0

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if args.refuse and address.startswith(args.refuse):
                return "550 5.1.1 Recipient refused"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            reply = await super().handle_DATA(server, session, envelope)
            raw = envelope.original_content or envelope.content
            msg = email.message_from_bytes(raw, policy=email.policy.default)
            body = msg.get_body(preferencelist=("plain",))
            attachments = []
            for part in msg.iter_attachments():
                attachments.append({
                    "filename": part.get_filename(),
                    "type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
                })
            Handler.count += 1
            record = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "login": session.auth_data if session.authenticated else None,
                "from": str(msg["From"]),
                "to": str(msg["To"]),
                "subject": str(msg["Subject"]),
                "date": str(msg["Date"]),
                "message_id": str(msg["Message-ID"]),
                "mime_version": str(msg["MIME-Version"]),
                "body": body.get_content() if body is not None else None,
                "attachments": attachments,
            }
            name = os.path.join(decoded_dir, "%04d.json" % Handler.count)
            with open(name + ".part", "w", encoding="utf-8") as f:
                json.dump(record, f, ensure_ascii=False)
            os.replace(name + ".part", name)
            return reply

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (args.user is not None and hasattr(auth_data, "login")
              and auth_data.login.decode() == args.user
              and auth_data.password.decode() == password)
        return AuthResult(success=ok, handled=False, auth_data=args.user if ok else None)

    handler = Handler(args.root)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        if args.user is None:
            return SMTP(handler, enable_SMTPUTF8=True)
        # On loopback a login may go without TLS, as the client allows there.
        return SMTP(handler, enable_SMTPUTF8=True, authenticator=authenticator,
                    auth_require_tls=False, auth_required=True)

    context = None
    if args.tls:
        import ssl
        import subprocess
        key, cert = os.path.join(args.root, "key.pem"), os.path.join(args.root, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", cert, "-days", "1", "-subj", "/CN=localhost"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
    plain_factory = factory

    def factory():
        smtp = plain_factory()
        if args.tls == "starttls":
            smtp.tls_context = context
        return smtp

    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if args.tls == "implicit" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


def serve_ftp(args):
    import logging
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user or "zv", os.environ.get("LOOP_PASSWORD", ""), args.root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["smtp", "ftp"])
    parser.add_argument("root")
    parser.add_argument("--user")
    parser.add_argument("--refuse")
    parser.add_argument("--tls", choices=["starttls", "implicit"])
    args = parser.parse_args()
    os.makedirs(args.root, exist_ok=True)
    if args.kind == "smtp":
        serve_smtp(args)
    else:
        serve_ftp(args)


if __name__ == "__main__":
    sys.exit(main())
