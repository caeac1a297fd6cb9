/*
 * Builds live-update clients and their transports from the loaded settings, and adapts the
 * streaming download to a QIODevice. get_live_update_service loads the settings once and makes a
 * transport only when the caller gives none. It then takes the endpoint from the address, or else
 * from the settings, and with use_wsdl swaps it for the one the service description names. Each
 * transport made here passes through configure_transport, which rejects settings that carry a
 * problem.
 */
#include "liveUpdate.h"

#include "HttpTransport.h"
#include "LiveUpdateClient.h"
#include "LiveUpdateSettings.h"
#include "ServiceDescription.h"
#include "platform/VelmarError.h"

#include <QIODevice>

qint64 liveUpdateSoap::get_stream_into(const QString &file_name, qint64 offset, qint64 count,
                                       QIODevice &device)
{
    return get_stream_into(file_name, offset, count, [&device](QByteArrayView bytes) {
        // A short write counts as a failure: raising from the sink ends the download, and earlier
        // chunks stay in the device for the caller to drop.
        if (device.write(bytes.data(), bytes.size()) != bytes.size())
            throw VelmarError(
                QStringLiteral("Writing the downloaded data failed: %1").arg(device.errorString()));
    });
}

void configure_transport(HttpTransport &transport, const LiveUpdateSettings &settings)
{
    // Checked before any setter, so bad settings never leave a transport half configured.
    if (!settings.problem.isEmpty())
        throw VelmarError(settings.problem);
    transport.setIdleTimeout(settings.idleTimeout);
    transport.setCaFile(settings.caFile);
    transport.setProxy(settings.proxy);
    transport.setRateLimit(settings.maxRate);
}

namespace {

std::shared_ptr<HttpTransport> newTransport(const LiveUpdateSettings &settings)
{
    auto transport = std::make_shared<HttpTransport>();
    configure_transport(*transport, settings);
    return transport;
}

} // namespace

std::shared_ptr<HttpTransport> new_live_update_transport()
{
    return newTransport(LiveUpdateSettings::load());
}

std::unique_ptr<liveUpdateSoap> get_live_update_service(bool use_wsdl, const QString &address,
                                                        std::shared_ptr<HttpTransport> transport)
{
    const LiveUpdateSettings settings = LiveUpdateSettings::load();
    if (!transport)
        transport = newTransport(settings);
    QString endpoint = address;
    if (endpoint.isEmpty())
        endpoint = use_wsdl ? settings.wsdlUrl() : settings.url;
    // Here the endpoint is still the description's address. This fetch blocks, and when it raises
    // no client exists, so a transport made above is freed with it.
    if (use_wsdl)
        endpoint = ServiceDescription::endpoint(transport->get(QUrl(endpoint)));
    return std::make_unique<LiveUpdateClient>(QUrl(endpoint), settings.serviceNamespace,
                                              std::move(transport));
}
