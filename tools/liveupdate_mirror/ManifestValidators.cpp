#include "ManifestValidators.h"

#include "FileIdentity.h"
#include "MemoryRelease.h"
#include "installer/files/LayoutManifest.h"
#include "platform/VelmarError.h"

#include <QFile>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

// How long the manifest is taken as it was last seen: a layout that has just replaced it is
// seen within this, and a download of many chunks costs one look at it, not one a chunk.
constexpr qint64 LookPauseMs = 1000;

} // namespace

ManifestValidators::ManifestValidators(const QString &root)
    : m_folder(root.endsWith(u'/') ? root : root + u'/')
{
}

QByteArray ManifestValidators::validator(const QString &path, const FileIdentity &identity)
{
    refresh();
    if (!path.startsWith(m_folder))
        return QByteArray();
    const auto vouched = m_files.constFind(path.mid(m_folder.size()));
    if (vouched == m_files.cend() || vouched->size != identity.size
        || vouched->modified_ns != identity.modified_ns)
        return QByteArray();
    return "\"sha256-" + QByteArray(vouched->sha256.data(), vouched->sha256.size()).toHex() + '"';
}

// An old manifest only ever costs a file the validator of its size and time, never a wrong
// one: a file written since has another time.
void ManifestValidators::refresh()
{
    if (m_looked.isValid() && !m_looked.hasExpired(LookPauseMs))
        return;
    m_looked.start();
    // Looked at before it is read: a manifest replaced in between is read again next time.
    // Its own name, never through a link; the manifest's reader refuses a link anyway.
    const QString name = m_folder + LayoutManifest::FileName;
    struct stat status;
    Stamp now;
    if (::lstat(QFile::encodeName(name).constData(), &status) == 0)
        now = {status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
               quint64(status.st_ino), quint64(status.st_dev)};
    if (now == m_read)
        return;
    m_read = now;
    m_files.clear();
    try {
        // Each file is made small as it is read: the manifest whole, a million files, would take
        // several times what the validators need of it.
        LayoutManifest::readEach(m_folder, [this](QString &&path, LayoutManifest::File &&file) {
            if (file.modified_ns == 0) // a manifest of the first format keeps no times
                return;
            Vouched vouched{{}, file.length, file.modified_ns};
            const QByteArray sha256 = QByteArray::fromHex(file.sha256);
            Q_ASSERT(sha256.size() == qsizetype(vouched.sha256.size()));
            std::memcpy(vouched.sha256.data(), sha256.constData(), vouched.sha256.size());
            m_files.insert(std::move(path), vouched);
        });
    } catch (const VelmarError &error) {
        m_files.clear();
        std::fprintf(stderr,
                     "velmar_liveupdate_mirror: files are tagged by their sizes and times until "
                     "the manifest changes: %s\n",
                     qUtf8Printable(error.message()));
    }
    // What reading it took, the whole file for one, goes back to the system.
    releaseFreedMemory();
}
