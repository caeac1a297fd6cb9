/*
 * Gives no authorities, since here the TLS library loads the system's own itself.
 */
#include "SystemCertificates.h"

QByteArray system_certificate_authorities()
{
    return QByteArray();
}
