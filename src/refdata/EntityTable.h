#pragma once

#include "refdata/TextFields.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// The prefix patterns ("resources/prefixes") and entity records ("resources/contrees"):
// line i of one file belongs to line i of the other, and the last pattern that matches a call
// gives its record. The files are parsed and compiled once and read again only when one of
// them changes on disk: a change this program makes takes effect at the next lookup, another
// program's within a second (the files' stamps are not read on every lookup).
//
// The answer is always the one of trying every pattern in order; to avoid paying for that,
// patterns that start with literal text (anchored "^ABC", "^<?(AB|CD)..." or "/(AB|CD)...")
// are indexed by that text and only the few that can match a call are tried. Plain prefixes
// and exact calls are matched without the engine (and need no compiling); the engine runs
// only for the other patterns.
class EntityTable {
public:
    EntityTable(const QString &prefixesPath, const QString &entitiesPath);

    // The record of the call, or the empty text. A missing file throws KelvoranError. A bad
    // pattern, or a matching pattern without a record line, stops the search like the loop it
    // stands for: the result found so far is returned and the failure is written to standard
    // output as "Message d'erreur = " and its text.
    QString lookup(const QString &call);

    // The same answer the slow way: read both files and try every pattern (for comparison).
    // The failure text, if any, goes to *failure instead of standard output.
    static QString lookupLiteral(const QString &call, const QString &prefixesPath,
                                 const QString &entitiesPath, QString *failure = nullptr);

    // The calls that never resolve: answers and courtesies the decoder also shows as calls.
    static bool isNonCall(const QString &call);

    // What the last load found (for checks on delivered files).
    qsizetype patternCount() const { return m_patterns.size(); }
    qsizetype recordCount() const { return m_records.size(); }
    QString loadFailure() const; // empty when every pattern compiled
    qsizetype loadCount() const { return m_loads; }

    // The shared table of the program's own files (beside the executable).
    static EntityTable &program();

private:
    enum class Shape { Start, StartOrHashed, AfterSlash, Other };
    // What follows the literals: nothing (a prefix), "$" (the whole call), ">?$" (the whole
    // call, maybe shown as <CALL>), or anything else, left to the regular-expression engine.
    enum class Tail { None, End, HashedEnd, Regex };
    struct Pattern {
        QString text;
        QRegularExpression rx; // compiled only when the engine is needed
        Shape shape = Shape::Other;
        Tail tail = Tail::Regex;
        QSet<QString> exact; // the literals, for the whole-call tails
    };

    void refresh();
    void load();
    void addToIndex(int index);
    bool matches(int index, const QString &call) const;
    void candidates(const QString &call, QList<int> &out) const;

    QString m_prefixesPath;
    QString m_entitiesPath;
    QByteArray m_prefixesFile; // the paths as the system takes them
    QByteArray m_entitiesFile;
    FileStamp m_prefixesStamp;
    FileStamp m_entitiesStamp;
    FileStampCheck m_check;
    bool m_loaded = false;
    qsizetype m_loads = 0;

    QList<Pattern> m_patterns;
    QStringList m_records;
    int m_firstInvalid = -1; // index of the first pattern that does not compile, -1 when none
    QString m_invalidText;

    QHash<QString, QList<int>> m_start;         // "^LIT"
    QHash<QString, QList<int>> m_startOrHashed; // "^<?LIT": also after a leading "<"
    QHash<QString, QList<int>> m_afterSlash;    // "/LIT" anywhere
    QList<int> m_others;
    qsizetype m_longestStart = 0;
    qsizetype m_longestSlash = 0;
};

// The entity record of a call from the program's files, or the empty text.
QString LookupEntity(const QString &call);
