#pragma once

#include "liveUpdateTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class HttpTransport;
class QIODevice;

// The live-update service contract: its operations in declaration order, each sent as the
// element of its name with the parameters as children and answered by <name>Response holding
// <name>Result. Every call blocks until the reply has been read and raises VelmarError for
// any failure (transport, HTTP, SOAP fault, malformed reply); nothing is retried. An optional
// result that is absent reads as empty.
//
// A client is used by one thread at a time; its transport's abort() may be called from any.
class liveUpdateSoap
{
public:
    using ByteSink = std::function<void(QByteArrayView)>;

    virtual ~liveUpdateSoap() = default;

    virtual void send_email(const QString &customerNumb, const QString &email,
                            const QString &osnovanie, const QString &text,
                            const QString &ip_host) = 0;
    virtual ArrayOfLive_update_patches_info get_live_update_patches_info(bool demo,
                                                                         int firm_level) = 0;
    virtual ArrayOfLive_update_version_scripts
    get_live_update_version_scripts(const QDateTime &dt, bool demo, int firm_level) = 0;
    virtual ArrayOfLive_update_metadata get_live_update_metadata(bool demo, int firm_level) = 0;
    virtual ArrayOfLive_update_store_proc
    get_live_update_live_update_store_proc(bool demo, int firm_level) = 0;
    virtual ArrayOfLive_update_trigers get_live_update_live_update_trigers(bool demo,
                                                                           int firm_level) = 0;
    virtual ArrayOfLive_update_version_scripts
    get_live_update_version_scripts_2(const QDateTime &dt, bool demo, int firm_level) = 0;
    virtual double get_live_update_version(bool demo, int firm_level) = 0;
    virtual update_file_information get_actual_live_update_file(bool demo, int firm_level) = 0;
    virtual qint64 get_actual_live_update_control_version(bool demo, int firm_level) = 0;
    virtual QByteArray get_live_update_new_file(const QString &file_name, const QString &folder,
                                                bool demo, int firm_level) = 0;
    virtual void set_live_update_firm_information(const QString &customerNumb,
                                                  const QString &pc_name, qint64 new_version,
                                                  const QString &update_errors, bool demo,
                                                  const QString &live_update_version,
                                                  int more_mode) = 0;
    virtual qint64 get_live_update_control_version(bool demo, int firm_level) = 0;
    virtual void stop_and_delete_file(const QString &file_name) = 0;
    virtual int get_live_update_timer(bool demo) = 0;
    // At most `count` bytes of the file from `offset`; empty at or past its end.
    virtual QByteArray get_stream(const QString &file_name, qint64 offset, qint64 count) = 0;
    // The root of the tree of files to install.
    virtual dir_info get_install_files_information() = 0;
    virtual dir_info get_print_install_files_information() = 0;
    virtual qint64 get_stream_length(const QString &file_name) = 0;
    virtual ArrayOfPredefine_database_info
    get_predefine_databases_info(const QString &language) = 0;
    virtual ArrayOfPredefine_database_info
    get_predefine_databases_info_fb4(const QString &language) = 0;
    virtual predefine_database_data get_predefine_database_data(const QString &database_name,
                                                                const QString &resolution,
                                                                bool only_options_ex,
                                                                const QString &language_) = 0;
    virtual predefine_database_data get_predefine_database_data_fb4(const QString &database_name,
                                                                    const QString &resolution,
                                                                    bool only_options_ex,
                                                                    const QString &language_) = 0;

    // get_stream for large chunks: the bytes are handed to `sink` while the reply arrives, so
    // memory stays bounded whatever `count` is. Returns the number of bytes handed over. When
    // it raises, the sink may already hold part of the chunk, which the caller must drop.
    virtual qint64 get_stream_into(const QString &file_name, qint64 offset, qint64 count,
                                   const ByteSink &sink) = 0;
    // The same into a device open for writing; a failed write raises VelmarError.
    qint64 get_stream_into(const QString &file_name, qint64 offset, qint64 count,
                           QIODevice &device);
};

struct LiveUpdateSettings;

// Sets a transport up from the settings: its idle timeout, certificate authorities, proxy and
// rate cap.
// Raises VelmarError for a setting that could not be taken (LiveUpdateSettings::problem).
void configure_transport(HttpTransport &transport, const LiveUpdateSettings &settings);

// A transport set up from the settings, for callers that keep one to abort it later.
std::shared_ptr<HttpTransport> new_live_update_transport();

// A ready client.
// - address: the endpoint, or with `use_wsdl` the service description; empty means the
//   setting (LiveUpdateSettings), whose description address is the endpoint plus "?wsdl".
// - transport: shared with the caller when given (who can then abort it from another thread),
//   otherwise a new one owned by the client and freed with it, or at once when no client can
//   be obtained.
// - use_wsdl: read the description from the address and post to the soap:address of service
//   "liveUpdate", port "liveUpdateSoap"; this reads the description now and raises VelmarError
//   when it cannot.
std::unique_ptr<liveUpdateSoap>
get_live_update_service(bool use_wsdl = false, const QString &address = QString(),
                        std::shared_ptr<HttpTransport> transport = nullptr);
