/*
 * Runs a fake database server on a loopback port for tests. A background thread accepts one client
 * at a time, and a Session decodes its packets, answers prelogin, login, SQL batch, RPC and
 * attention messages, and records what it saw. Out builds little-endian token streams for replies,
 * and In parses request bodies. The chosen Behaviour makes the peer answer normally, stay silent,
 * go mute after login, refuse the login or fail SQL. Logins, requests, rows and faults are kept
 * under one mutex, so the test thread can read them while the server thread writes.
 */
#include "TdsPeer.h"

#include <QByteArray>
#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace tdspeer {

namespace {

// Packet types and tokens of the protocol, as far as the peer needs them.
constexpr quint8 kSqlBatch = 0x01;
constexpr quint8 kRpc = 0x03;
constexpr quint8 kReply = 0x04;
constexpr quint8 kAttention = 0x06;
constexpr quint8 kLogin7 = 0x10;
constexpr quint8 kPrelogin = 0x12;

// Bytes that open each item in a reply stream. The three DONE variants are used to close a batch
// or login, an RPC, and a statement run inside an RPC.
constexpr quint8 kColMetadata = 0x81;
constexpr quint8 kRow = 0xD1;
constexpr quint8 kError = 0xAA;
constexpr quint8 kLoginAck = 0xAD;
constexpr quint8 kEnvChange = 0xE3;
constexpr quint8 kReturnStatus = 0x79;
constexpr quint8 kDone = 0xFD;
constexpr quint8 kDoneProc = 0xFE;
constexpr quint8 kDoneInProc = 0xFF;

// Status bits for DONE tokens, combined with | as runOnTable does with kDoneCount | kDoneMore.
constexpr quint16 kDoneMore = 0x0001;
constexpr quint16 kDoneError = 0x0002;
constexpr quint16 kDoneCount = 0x0010;
constexpr quint16 kDoneAttention = 0x0020;

// Little-endian writer of a token stream.
class Out {
public:
    // The accumulated output, handed to Session::send once a whole reply is built.
    QByteArray bytes;
    void u8(quint8 v) { bytes.append(static_cast<char>(v)); }
    // Each wider writer emits its low half first, giving little-endian order: u16(0x1234) appends
    // 0x34 then 0x12.
    void u16(quint16 v) { u8(v & 0xff), u8(v >> 8); }
    void u32(quint32 v) { u16(v & 0xffff), u16(v >> 16); }
    void u64(quint64 v) { u32(v & 0xffffffffu), u32(static_cast<quint32>(v >> 32)); }
    void ucs2(const QString &s)
    {
        for (const QChar c : s)
            u16(c.unicode());
    }
    // The prefix is the count of UTF-16 units, not bytes, so "abc" writes 0x03 followed by six
    // bytes.
    void bVarchar(const QString &s) { u8(static_cast<quint8>(s.size())), ucs2(s); }
    void usVarchar(const QString &s) { u16(static_cast<quint16>(s.size())), ucs2(s); }
    // A token whose 2-byte length covers what `body` writes.
    template <typename F>
    void token(quint8 t, F body)
    {
        // Writes a zero placeholder, runs body, then patches the placeholder with the number of
        // bytes body appended. For example, a body writing 10 bytes leaves 0x0A 0x00 after the
        // token byte.
        u8(t);
        const qsizetype at = bytes.size();
        u16(0);
        body();
        const auto len = static_cast<quint16>(bytes.size() - at - 2);
        bytes[at] = static_cast<char>(len & 0xff);
        bytes[at + 1] = static_cast<char>(len >> 8);
    }
};

// Little-endian reader; a read past the end marks it bad and yields zeros.
class In {
public:
    // Holds a reference to the array, so the array must outlive the reader. The from argument lets
    // a second reader start mid-message, as the field lambda in login does.
    explicit In(const QByteArray &b, qsizetype from = 0) : m_b(b), m_at(from) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at >= m_b.size(); }
    qsizetype pos() const { return m_at; }
    void seek(qsizetype p) { m_at = p; }
    QByteArray take(qsizetype n)
    {
        // On overrun it jumps to the end so atEnd() stops loops, and returns zeroed bytes of the
        // requested size so the fixed-width readers still have a full width to decode.
        if (n < 0 || m_at + n > m_b.size()) {
            m_ok = false;
            m_at = m_b.size();
            return QByteArray(n > 0 ? n : 0, '\0');
        }
        QByteArray r = m_b.mid(m_at, n);
        m_at += n;
        return r;
    }
    quint8 u8() { return static_cast<quint8>(take(1).at(0)); }
    quint16 u16() { return qFromLittleEndian<quint16>(take(2).constData()); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4).constData()); }
    quint64 u64() { return qFromLittleEndian<quint64>(take(8).constData()); }
    QString ucs2(qsizetype chars)
    {
        const QByteArray raw = take(chars * 2);
        // chars counts UTF-16 units, so twice that many bytes are taken.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), chars);
    }

private:
    const QByteArray &m_b;
    qsizetype m_at;
    bool m_ok = true;
};

QString ucs2Bytes(const QByteArray &raw)
{
    // An odd trailing byte is dropped by the integer division raw.size() / 2.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
}

// Blocks until exactly n bytes arrive, also polling stopFd so a stop signal can break the wait.
// Returns false on a poll error, a stop signal, a closed connection (recv returns 0) or a recv
// error.
bool readAll(int fd, char *buf, std::size_t n, int stopFd)
{
    std::size_t got = 0;
    while (got < n) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            return false;
        if (fds[1].revents)
            return false;
        const ssize_t r = ::recv(fd, buf + got, n - got, 0);
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace

// Matching ignores case and returns the first hit. An absent name yields an invalid QVariant,
// whose toString() is an empty string.
QVariant Request::param(const QString &name) const
{
    for (const Param &p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    return QVariant();
}

// One client connection: reads messages and answers them.
class Session {
public:
    // Borrows the peer and the socket; TdsPeer::run closes fd after run() returns.
    Session(TdsPeer &peer, int fd) : m_peer(peer), m_fd(fd) {}

    void run()
    {
        quint8 type = 0;
        QByteArray message;
        while (readMessage(type, message)) {
            // Silent drains every message without answering or recording it. MuteAfterLogin does
            // the same, but only once a login has succeeded.
            if (m_peer.m_behaviour == Behaviour::Silent ||
                (m_peer.m_behaviour == Behaviour::MuteAfterLogin && m_loggedIn))
                continue;
            switch (type) {
            case kPrelogin:
                prelogin();
                break;
            case kLogin7:
                if (!login(message))
                    return;
                break;
            case kSqlBatch:
                batch(message);
                break;
            case kRpc:
                rpc(message);
                break;
            case kAttention: {
                // Attention is recorded with no SQL and acknowledged with a DONE carrying the
                // attention bit.
                record(Request{Request::Kind::Attention, {}, {}, {}});
                Out o;
                done(o, kDone, kDoneAttention, 0);
                send(o.bytes);
                break;
            }
            default:
                m_peer.fault(QStringLiteral("packet type %1").arg(type));
                return;
            }
        }
    }

private:
    // Reassembles one message from packets. Each 8-byte header holds the type, a status whose bit
    // 0x01 marks the last packet, and a big-endian length that includes the header, so a length of
    // 8 means an empty body. type ends up holding the last packet's value.
    bool readMessage(quint8 &type, QByteArray &message)
    {
        message.clear();
        for (;;) {
            char header[8];
            if (!readAll(m_fd, header, 8, m_peer.m_stopPipe[0]))
                return false;
            type = static_cast<quint8>(header[0]);
            const quint8 status = static_cast<quint8>(header[1]);
            const quint16 length = qFromBigEndian<quint16>(header + 2);
            // A length under 8 cannot cover its own header, so the message is treated as broken
            // and the session ends.
            if (length < 8)
                return false;
            QByteArray body(length - 8, '\0');
            if (!readAll(m_fd, body.data(), body.size(), m_peer.m_stopPipe[0]))
                return false;
            message += body;
            if (status & 0x01)
                return true;
        }
    }

    // Splits payload into packets of at most 4096 bytes, header included, numbering them from 1.
    // For example, 5000 bytes go out as 4088 bytes with status 0, then 912 bytes with status 0x01.
    // The do loop still sends one header-only packet when the payload is empty.
    void send(const QByteArray &payload, quint8 type = kReply)
    {
        constexpr qsizetype kMax = 4096 - 8;
        qsizetype at = 0;
        quint8 id = 1;
        do {
            const qsizetype n = std::min(kMax, payload.size() - at);
            const bool last = at + n >= payload.size();
            QByteArray packet;
            packet.append(static_cast<char>(type));
            packet.append(static_cast<char>(last ? 0x01 : 0x00));
            const quint16 len = static_cast<quint16>(n + 8);
            packet.append(static_cast<char>(len >> 8));
            packet.append(static_cast<char>(len & 0xff));
            packet.append('\0').append('\x33').append(static_cast<char>(id++)).append('\0');
            packet.append(payload.mid(at, n));
            ::send(m_fd, packet.constData(), static_cast<std::size_t>(packet.size()), MSG_NOSIGNAL);
            at += n;
        } while (at < payload.size());
    }

    // Clients at version 0x72000000 or above get 8-byte DONE counts, 4-byte error line values and
    // a 4-byte field in the count metadata.
    bool wideDone() const { return m_version >= 0x72000000u; }

    // Appends the token, then status, then cmd, then a count whose width follows wideDone().
    void done(Out &o, quint8 token, quint16 status, quint64 count, quint16 cmd = 0)
    {
        o.u8(token);
        o.u16(status);
        o.u16(cmd);
        if (wideDone())
            o.u64(count);
        else
            o.u32(static_cast<quint32>(count));
    }

    void error(Out &o, quint32 number, quint8 cls, const QString &text)
    {
        // Error body: the number, a fixed 1, the class, the message text, the name TDSPEER, an
        // empty name, and a line value of 1 whose width follows wideDone().
        o.token(kError, [&] {
            o.u32(number);
            o.u8(1);
            o.u8(cls);
            o.usVarchar(text);
            o.bVarchar(QStringLiteral("TDSPEER"));
            o.bVarchar(QString());
            if (wideDone())
                o.u32(1);
            else
                o.u16(1);
        });
    }

    // Builds the option table and then the data it points at. Five 5-byte entries plus the 0xff
    // terminator take 26 bytes, so the entries point at offsets 26, 32, 33, 34 and 38. Offsets and
    // lengths here are big-endian, unlike the rest of Out.
    void prelogin()
    {
        // VERSION, ENCRYPTION (not supported), INSTOPT, THREADID, MARS.
        Out o;
        const quint8 options[] = {0x00, 0x01, 0x02, 0x03, 0x04};
        const quint16 lengths[] = {6, 1, 1, 4, 1};
        quint16 offset = 5 * 5 + 1;
        for (int i = 0; i < 5; ++i) {
            o.u8(options[i]);
            o.u8(static_cast<quint8>(offset >> 8)), o.u8(offset & 0xff);
            o.u8(static_cast<quint8>(lengths[i] >> 8)), o.u8(lengths[i] & 0xff);
            offset += lengths[i];
        }
        o.u8(0xff);
        // Six bytes filling the six-byte VERSION slot.
        for (quint8 b : {0x0f, 0x00, 0x07, 0xd0, 0x00, 0x00})
            o.u8(b);
        o.u8(0x02); // encryption not supported
        o.u8(0x00);
        // Four zero bytes fill THREADID. The byte before it (INSTOPT) and the byte after it (MARS)
        // are both zero.
        o.u32(0);
        o.u8(0x00);
        send(o.bytes);
    }

    // Parses the login, records it, then either refuses it or sends environment changes, the login
    // ack and a DONE. Returns false only on refusal, which ends the session.
    bool login(const QByteArray &m)
    {
        In in(m);
        Login l;
        in.u32(); // length
        l.tdsVersion = in.u32();
        // Stored before anything else, so later replies and parameter parsing follow the client's
        // version.
        m_version = l.tdsVersion;
        // Each field is a 4-byte slot at a fixed offset holding a 16-bit offset and a character
        // count. For example, if slot 40 gives offset 94 and 5 chars, bytes 94 to 103 are read as
        // the user name.
        const auto field = [&](qsizetype at, bool password = false) {
            In f(m, at);
            const quint16 offset = f.u16();
            const quint16 chars = f.u16();
            QByteArray raw = m.mid(offset, chars * 2);
            if (password) {
                // Each byte is sent with its nibbles swapped and XOR 0xA5.
                for (char &c : raw) {
                    const auto b = static_cast<quint8>(static_cast<quint8>(c) ^ 0xa5);
                    c = static_cast<char>(((b & 0x0f) << 4) | (b >> 4));
                }
            }
            return ucs2Bytes(raw);
        };
        l.host = field(36);
        l.user = field(40);
        l.password = field(44, true);
        l.app = field(48);
        l.server = field(52);
        l.database = field(68);
        {
            // Logged before the refusal check, so refused logins also appear in logins().
            std::lock_guard lock(m_peer.m_mutex);
            m_peer.m_logins.append(l);
        }
        Out o;
        if (m_peer.m_behaviour == Behaviour::RefuseLogin) {
            error(o, 18456, 14, QStringLiteral("Login failed for user '%1'.").arg(l.user));
            done(o, kDone, kDoneError, 0);
            send(o.bytes);
            return false;
        }
        // A type 1 change carrying the requested database and master; an empty request reports
        // master.
        o.token(kEnvChange, [&] {
            o.u8(1);
            o.bVarchar(l.database.isEmpty() ? QStringLiteral("master") : l.database);
            o.bVarchar(QStringLiteral("master"));
        });
        // Only clients at 0x71000000 or above get the type 7 change with its five fixed bytes.
        if (m_version >= 0x71000000u) {
            o.token(kEnvChange, [&] {
                o.u8(7);
                o.u8(5);
                for (quint8 b : {0x09, 0x04, 0xd0, 0x00, 0x34})
                    o.u8(b);
                o.u8(0);
            });
        }
        // A type 4 change carrying 4096 as both values, the same size send() splits packets at.
        o.token(kEnvChange, [&] {
            o.u8(4);
            o.bVarchar(QStringLiteral("4096"));
            o.bVarchar(QStringLiteral("4096"));
        });
        o.token(kLoginAck, [&] {
            o.u8(1);
            // The ack echoes the client's version byte by byte, most significant first, then the
            // peer name and four fixed bytes.
            o.u8(static_cast<quint8>(m_version >> 24)), o.u8((m_version >> 16) & 0xff);
            o.u8((m_version >> 8) & 0xff), o.u8(m_version & 0xff);
            o.bVarchar(QStringLiteral("TdsPeer"));
            for (quint8 b : {0x0f, 0x00, 0x07, 0xd0})
                o.u8(b);
        });
        done(o, kDone, 0, 0);
        send(o.bytes);
        // Set only after the reply is sent, so MuteAfterLogin still answers the login itself.
        m_loggedIn = true;
        return true;
    }

    // At 0x72000000 or above, the body starts with a header block whose first u32 is its total
    // size, including those 4 bytes. Seeking to start+total lands on the request itself.
    void skipAllHeaders(In &in)
    {
        if (m_version < 0x72000000u)
            return;
        const qsizetype start = in.pos();
        const quint32 total = in.u32();
        in.seek(start + total);
    }

    // Everything after the headers is taken as the SQL text. The batch is recorded before
    // replying, so a FailSql error still leaves it in requests().
    void batch(const QByteArray &m)
    {
        In in(m);
        skipAllHeaders(in);
        Request r;
        r.kind = Request::Kind::Batch;
        r.sql = ucs2Bytes(m.mid(in.pos()));
        record(r);
        Out o;
        if (m_peer.m_behaviour == Behaviour::FailSql) {
            error(o, 208, 16, QStringLiteral("Invalid object name 'TBL_ERROR_FEEDBACK'."));
            done(o, kDone, kDoneError, 0);
        } else {
            done(o, kDone, 0, 0);
        }
        send(o.bytes);
    }

    // One parameter's type and value; false when the type is not known here.
    bool readParam(In &in, Param &p)
    {
        // A NULL value returns true with p.value left invalid.
        p.type = in.u8();
        switch (p.type) {
        case 0x26: // INTN
        case 0x68: { // BITN
            // Skips the declared maximum length; the actual length byte follows, and 0 means NULL.
            in.u8();
            const quint8 len = in.u8();
            if (len == 0)
                return true;
            const QByteArray raw = in.take(len);
            qint64 v = 0;
            // Assembles the bytes from last to first, then sign-extends when the top bit is set.
            // For example, len 2 with bytes FF FF gives 65535, minus 65536, which is -1.
            for (int i = len - 1; i >= 0; --i)
                v = (v << 8) | static_cast<quint8>(raw.at(i));
            if (len < 8 && (static_cast<quint8>(raw.at(len - 1)) & 0x80))
                v -= qint64(1) << (len * 8);
            p.value = v;
            return true;
        }
        // These types carry no length byte and read 1, 2, 4 or 8 bytes. The 1-byte value stays
        // unsigned, while the others are cast to signed.
        case 0x30:
            p.value = qint64(in.u8());
            return true;
        case 0x34:
            p.value = qint64(static_cast<qint16>(in.u16()));
            return true;
        case 0x38:
            p.value = qint64(static_cast<qint32>(in.u32()));
            return true;
        case 0x7f:
            p.value = static_cast<qint64>(in.u64());
            return true;
        case 0xe7: // NVARCHAR
        case 0xef: // NCHAR
        case 0xa7: // BIGVARCHAR
        case 0xaf: { // BIGCHAR
            const bool wide = p.type == 0xe7 || p.type == 0xef;
            const quint16 max = in.u16();
            // Five bytes after the maximum length are skipped for clients at 0x71000000 or above.
            if (m_version >= 0x71000000u)
                in.take(5);
            QByteArray raw;
            // A maximum of 0xffff switches to chunked form: a u64 total, where all ones means
            // NULL, then u32-sized chunks until a zero length. The ok() test ends the loop if the
            // data runs out.
            if (max == 0xffff) {
                const quint64 total = in.u64();
                if (total == ~quint64(0))
                    return true;
                for (quint32 chunk = in.u32(); chunk && in.ok(); chunk = in.u32())
                    raw += in.take(chunk);
            } else {
                // Otherwise the value has a u16 length, and 0xffff means NULL.
                const quint16 len = in.u16();
                if (len == 0xffff)
                    return true;
                raw = in.take(len);
            }
            p.value = wide ? ucs2Bytes(raw) : QString::fromLatin1(raw);
            return true;
        }
        case 0x63: // NTEXT
        case 0x23: { // TEXT
            // The first u32 is read and discarded; the u32 length after the skipped bytes uses all
            // ones for NULL.
            in.u32();
            if (m_version >= 0x71000000u)
                in.take(5);
            const quint32 len = in.u32();
            if (len == 0xffffffffu)
                return true;
            const QByteArray raw = in.take(len);
            p.value = p.type == 0x63 ? ucs2Bytes(raw) : QString::fromLatin1(raw);
            return true;
        }
        default:
            return false;
        }
    }

    // Reads the procedure name or number, then a name, a status byte and a value for each
    // parameter until the body ends. An unreadable type records a fault and answers with an error
    // instead of running anything.
    void rpc(const QByteArray &m)
    {
        In in(m);
        skipAllHeaders(in);
        Request r;
        r.kind = Request::Kind::Rpc;
        const quint16 nameLen = in.u16();
        // 0xffff marks a numeric procedure id, stored as "#" plus the number, so id 10 becomes
        // "#10".
        if (nameLen == 0xffff)
            r.proc = QStringLiteral("#") + QString::number(in.u16());
        else
            r.proc = in.ucs2(nameLen);
        in.u16(); // option flags
        QList<Param> all;
        while (!in.atEnd() && in.ok()) {
            Param p;
            // Parameter names are length-prefixed in UTF-16 units; the status byte that follows is
            // not kept.
            p.name = in.ucs2(in.u8());
            in.u8(); // status
            if (!readParam(in, p)) {
                m_peer.fault(QStringLiteral("parameter %1 of type 0x%2").arg(p.name).arg(p.type, 0, 16));
                Out o;
                error(o, 8016, 16, QStringLiteral("The peer does not read this parameter type."));
                done(o, kDoneProc, kDoneError, 0);
                send(o.bytes);
                return;
            }
            all.append(p);
        }
        // A truncated body still records the parameters read so far.
        if (!in.ok())
            m_peer.fault(QStringLiteral("RPC cut short"));
        // Procedure #10 and sp_executesql by name are handled alike: the first parameter becomes
        // the SQL, the second is skipped, and the rest become r.params.
        const bool executeSql = r.proc == QStringLiteral("#10") || r.proc.compare(QStringLiteral("sp_executesql"), Qt::CaseInsensitive) == 0;
        if (executeSql && all.size() >= 2) {
            r.sql = all.at(0).value.toString();
            r.params = all.mid(2);
        } else {
            r.params = all;
        }
        record(r);

        Out o;
        if (m_peer.m_behaviour == Behaviour::FailSql) {
            error(o, 208, 16, QStringLiteral("Invalid object name 'TBL_ERROR_FEEDBACK'."));
            done(o, kDoneProc, kDoneError, 0);
            send(o.bytes);
            return;
        }
        // The statement runs against the table, then a return status of 0 and a DONE for the
        // procedure close the reply.
        runOnTable(o, r);
        o.u8(kReturnStatus);
        o.u32(0);
        done(o, kDoneProc, 0, 0, 0xe0);
        send(o.bytes);
    }

    static bool matches(const TdsPeer::Row &row, const Request &r)
    {
        // Compared as strings on level_id/level_type against @LEVEL_ID/@LEVEL_TYPE. A missing
        // column and a missing parameter both give empty strings, so they match.
        return row.value(QStringLiteral("level_id")).toString() == r.param(QStringLiteral("@LEVEL_ID")).toString() &&
               row.value(QStringLiteral("level_type")).toString() == r.param(QStringLiteral("@LEVEL_TYPE")).toString();
    }

    // A parameter's value as the statement uses it: "isnull(@x,N'')" makes a NULL empty.
    static QVariant used(const Request &r, const Param &p)
    {
        // A NULL parameter becomes an empty string only when the SQL wraps that exact name as
        // isnull(@NAME,N''), compared ignoring case; otherwise it stays invalid.
        if (p.value.isValid())
            return p.value;
        if (r.sql.contains(QStringLiteral("isnull(") + p.name + QStringLiteral(",N'')"), Qt::CaseInsensitive))
            return QString();
        return QVariant();
    }

    void runOnTable(Out &o, const Request &r)
    {
        // Dispatch uses the prefix of the trimmed, lowercased SQL. The mutex is held for the whole
        // call, so a reader never sees an update half applied.
        const QString sql = r.sql.trimmed().toLower();
        std::lock_guard lock(m_peer.m_mutex);
        if (sql.startsWith(QStringLiteral("select count("))) {
            qint32 n = 0;
            for (const TdsPeer::Row &row : m_peer.m_rows)
                n += matches(row, r) ? 1 : 0;
            // One column of type 0x26 with length 4 and an empty name, then one row holding the
            // count, then a DONE reporting one row.
            o.u8(kColMetadata);
            o.u16(1);
            if (wideDone())
                o.u32(0);
            else
                o.u16(0);
            o.u16(0x0001); // nullable
            o.u8(0x26);
            o.u8(4);
            o.bVarchar(QString());
            o.u8(kRow);
            o.u8(4);
            o.u32(static_cast<quint32>(n));
            done(o, kDoneInProc, kDoneCount | kDoneMore, 1, 0xc1);
        } else if (sql.startsWith(QStringLiteral("update"))) {
            quint64 n = 0;
            // Every matching row is updated. Each parameter names a column by dropping its first
            // character and lowercasing, so @LEVEL_ID sets level_id. The DONE count is the number
            // of rows hit.
            for (TdsPeer::Row &row : m_peer.m_rows) {
                if (!matches(row, r))
                    continue;
                ++n;
                for (const Param &p : r.params)
                    row[p.name.mid(1).toLower()] = used(r, p);
            }
            done(o, kDoneInProc, kDoneCount | kDoneMore, n, 0xc5);
        } else if (sql.startsWith(QStringLiteral("insert"))) {
            // Builds a fresh row from all parameters with the same naming rule and appends it,
            // even if an equal row already exists.
            TdsPeer::Row row;
            for (const Param &p : r.params)
                row[p.name.mid(1).toLower()] = used(r, p);
            m_peer.m_rows.append(row);
            done(o, kDoneInProc, kDoneCount | kDoneMore, 1, 0xc3);
        } else {
            // Any other statement changes nothing and reports a count of zero.
            done(o, kDoneInProc, kDoneMore, 0, 0);
        }
    }

    void record(const Request &r)
    {
        // Uses the same mutex that requests() and statements() take while reading.
        std::lock_guard lock(m_peer.m_mutex);
        m_peer.m_requests.append(r);
    }

    TdsPeer &m_peer;
    int m_fd;
    // The version assumed until a login arrives and replaces it.
    quint32 m_version = 0x74000004u;
    bool m_loggedIn = false;
};

// Binds to loopback on port 0 so the kernel picks a free port, which getsockname reads back into
// m_port. Any failure returns early without starting the thread.
TdsPeer::TdsPeer(Behaviour behaviour) : m_behaviour(behaviour)
{
    if (::pipe(m_stopPipe) != 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    m_listen = fd;
    m_port = ntohs(addr.sin_port);
    // The thread starts last, once m_listen and m_port are set, because run() polls m_listen.
    m_thread = std::thread([this] { run(); });
}

TdsPeer::~TdsPeer()
{
    // One byte on the stop pipe wakes both the accept poll in run() and any readAll() poll in a
    // session, so join() returns. The descriptors are closed only after the thread has ended.
    if (m_stopPipe[1] >= 0) {
        const char c = 's';
        [[maybe_unused]] const ssize_t w = ::write(m_stopPipe[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_stopPipe[0], m_stopPipe[1]})
        if (fd >= 0)
            ::close(fd);
}

// Serves connections one after another. serve() blocks until the session ends, so another client
// waits in the listen backlog meanwhile.
void TdsPeer::run()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped rather than ending the loop.
        if (fd < 0)
            continue;
        ++m_connections;
        serve(fd);
        ::close(fd);
    }
}

void TdsPeer::serve(int fd)
{
    Session(*this, fd).run();
}

// Collects requests the peer could not handle, for tests to check through faults().
void TdsPeer::fault(const QString &what)
{
    std::lock_guard lock(m_mutex);
    m_faults.append(what);
}

// Each getter returns a copy taken under the mutex, while the server thread may still be changing
// the originals.
QList<Login> TdsPeer::logins() const
{
    std::lock_guard lock(m_mutex);
    return m_logins;
}

QList<Request> TdsPeer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Attention requests are left out; RPCs other than sp_executesql contribute empty strings.
QStringList TdsPeer::statements() const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const Request &r : m_requests)
        if (r.kind != Request::Kind::Attention)
            out << r.sql;
    return out;
}

QList<TdsPeer::Row> TdsPeer::rows() const
{
    std::lock_guard lock(m_mutex);
    return m_rows;
}

// Seeds the table that count, update and insert statements act on.
void TdsPeer::addRow(const Row &row)
{
    std::lock_guard lock(m_mutex);
    m_rows.append(row);
}

QStringList TdsPeer::faults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults;
}

} // namespace tdspeer
