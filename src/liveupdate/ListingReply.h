#pragma once

#include "SoapXml.h"
#include "XmlTranscoder.h"
#include "liveUpdateTypes.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QXmlStreamReader;

// Reads a reply to a listing (get_install_files_information) as it arrives. The tree of folders
// and files in its result element goes straight into a dir_info, as LiveUpdateXml::fromXml()
// reads it from a tree, and only the envelope around it into an XmlElement tree. A listing of
// hundreds of thousands of files is then held once, as the dir_info the caller gets, rather
// than as the reply's text, as a tree of elements and as the dir_info made of them.
class ListingReply
{
public:
    // The most elements a reply may hold: a file takes three, a folder four, so that a listing
    // of half a million files fits, as it fits in LiveUpdateClient::MaxListingSize.
    static constexpr qint64 MaxElements = 2000000;
    // The most bytes a text, comment or tag may take, give or take a piece of the reply as it
    // arrives: the XML reader holds all of it until it is whole, a text twice over and a
    // comment six times over, and scans a comment again with every piece. Far more than the
    // longest text accepted takes (MaxTextLength characters, even written as references).
    static constexpr qsizetype MaxTokenSize = 2 * 1024 * 1024;

    ListingReply(QString serviceNamespace, QString operation);
    ~ListingReply();
    ListingReply(const ListingReply &) = delete;
    ListingReply &operator=(const ListingReply &) = delete;

    // Raises VelmarError at once for a document type declaration, a reply nested deeper than
    // MaxXmlDepth or holding more than MaxElements elements, a text, comment or tag longer than
    // MaxTokenSize bytes, and bytes that are no text in the reply's encoding.
    void feed(QByteArrayView bytes);
    // After the last bytes: the reply's tree, its result element left empty, for the caller to
    // judge as any reply; or none, with `failure` saying why, for a reply that is no XML
    // document.
    std::optional<XmlElement> finish(QString &failure);
    // The listing the result element holds, empty when there is none; raises VelmarError for a
    // value in it that is not valid (a name too long, a length that is no number).
    dir_info takeListing();

private:
    // An element open inside the result element, and what its content goes to.
    struct Open
    {
        enum class Kind { Folder, File, Folders, Files, Text, Number, Ignored };
        Kind kind = Kind::Ignored;
        dir_info *folder = nullptr;
        file_information *file = nullptr;
        std::vector<dir_info> *folders = nullptr;
        std::vector<file_information> *files = nullptr;
        Specified<QString> *text = nullptr;
        qint64 *number = nullptr;
        QStringView name{}; // Text and Number: for messages; Folders and Files: their items'
        int seen = 0;       // Folder and File: the fields met, by their place in the schema
    };

    // What the element of a field (LiveUpdateXml::eachField()) opens.
    static Open opened(QStringView name, Specified<QString> &text);
    static Open opened(QStringView name, qint64 &number);
    static Open opened(QStringView name, QStringView item,
                       Specified<std::vector<dir_info>> &folders);
    static Open opened(QStringView name, QStringView item,
                       Specified<std::vector<file_information>> &files);

    void read(QByteArrayView utf8);
    void take();
    void followPath();
    void startListed();
    void endListed();

    QString m_namespace;
    QString m_response;
    QString m_result;
    XmlTranscoder m_transcoder;
    std::unique_ptr<QXmlStreamReader> m_reader;
    XmlBounds m_bounds;
    XmlTreeBuilder m_tree;  // of all but the listing
    bool m_sawText = false; // a byte other than a blank has come
    bool m_ended = false;   // the root element has ended, and with it the document
    QString m_failure;      // why the reply is no document
    qsizetype m_unfinished = 0; // bytes given to the reader since it last finished a token

    // The way to the result element: Envelope, its first Body, the Body's first child as the
    // response, the response's first result element.
    int m_depth = 0;
    int m_matched = 0; // of the elements open, those on the way
    bool m_bodySeen = false;
    bool m_contentSeen = false;
    bool m_resultSeen = false;

    std::vector<Open> m_open; // inside the result element, itself first
    dir_info m_listing;
    QString m_text; // of the Text or Number element open
    qsizetype m_textLength = 0;
    QString m_invalid; // the first value that is not valid
};
