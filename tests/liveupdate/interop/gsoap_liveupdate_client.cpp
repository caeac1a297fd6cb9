// A live-update client as gSOAP builds it from liveUpdate.wsdl, for the interoperability test:
// it walks the tree a service lists (files first, then subfolders, as the installer does),
// downloads each file in chunks, and prints one line per finding for the test to compare:
//   dir NAME
//   file FILE_NAME LISTED_LENGTH STREAM_LENGTH DOWNLOADED_LENGTH FNV1A64
//   fault OPERATION FAULTSTRING
//
//   gsoap_liveupdate_client URL CHUNK

#include "liveUpdateSoap.nsmap"
#include "soapliveUpdateSoapProxy.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Holds the proxy that downloads. Each call's result is freed with destroy() right after use, so
// memory stays bounded however many chunks a file takes.
struct Client
{
    liveUpdateSoapProxy proxy;
    // Bytes asked for in each get_stream call, taken from the command line.
    long long chunk;

    Client(const char *url, long long chunkSize)
        : proxy(url, SOAP_C_UTFSTRING)
        , chunk(chunkSize)
    {
    }

    // Prints a fault line in the form the test compares, then frees the failed call's data. The
    // fault string is read only when a fault was received.
    void fault(const char *operation)
    {
        const char *text = proxy.soap->fault ? *soap_faultstring(proxy.soap) : nullptr;
        std::printf("fault %s %s\n", operation, text ? text : "(no faultstring)");
        proxy.destroy();
    }

    void download(const lu__file_USCOREinformation &file)
    {
        // A file listed without a name is requested under an empty name rather than skipped.
        const std::string name = file.file_USCOREname ? *file.file_USCOREname : std::string();
        _lu__get_USCOREstream_USCORElength lengthRequest;
        // The request only borrows name; the generated request type holds a non-const pointer,
        // hence the cast.
        lengthRequest.file_USCOREname = const_cast<std::string *>(&name);
        _lu__get_USCOREstream_USCORElengthResponse lengthResponse;
        if (proxy.get_USCOREstream_USCORElength(&lengthRequest, lengthResponse) != SOAP_OK)
            return fault("get_stream_length");
        const long long streamLength = lengthResponse.get_USCOREstream_USCORElengthResult;
        proxy.destroy();

        // FNV-1a, 64 bits: the hash starts at the offset basis, and each byte is XORed in and then
        // multiplied by the FNV prime.
        std::uint64_t hash = 14695981039346656037ULL;
        long long offset = 0;
        for (;;) {
            _lu__get_USCOREstream request;
            request.file_USCOREname = const_cast<std::string *>(&name);
            request.offset = offset;
            request.count = chunk;
            _lu__get_USCOREstreamResponse response;
            if (proxy.get_USCOREstream(&request, response) != SOAP_OK)
                return fault("get_stream");
            const xsd__base64Binary *bytes = response.get_USCOREstreamResult;
            // A reply without a result element counts as an empty chunk.
            const int size = bytes ? bytes->__size : 0;
            for (int i = 0; i < size; ++i) {
                hash ^= bytes->__ptr[i];
                hash *= 1099511628211ULL;
            }
            proxy.destroy();
            // Downloading stops only on an empty chunk, so offset ends as the number of bytes
            // actually received. For example, 200000 bytes in 65536-byte chunks take three full
            // calls, one of 3392 bytes and a fifth empty one.
            if (size == 0)
                break;
            offset += size;
        }
        // The listed, reported and downloaded lengths are printed side by side so the test can
        // tell which ones disagree.
        std::printf("file %s %lld %lld %lld %016" PRIx64 "\n", name.c_str(),
                    static_cast<long long>(file.length), streamLength, offset, hash);
    }

    // At every level files come before subfolders, and each subfolder's dir line is printed before
    // its contents.
    void walk(const lu__dir_USCOREinfo &folder)
    {
        if (folder.files) {
            for (const lu__file_USCOREinformation *file : folder.files->file_USCOREinformation)
                download(*file);
        }
        if (folder.directories) {
            for (const lu__dir_USCOREinfo *sub : folder.directories->dir_USCOREinfo) {
                std::printf("dir %s\n", sub->name ? sub->name->c_str() : "");
                walk(*sub);
            }
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gsoap_liveupdate_client URL CHUNK\n");
        return 2;
    }
    // The tree stays in the lister's context while the client's context is freed after each
    // chunk.
    liveUpdateSoapProxy lister(argv[1], SOAP_C_UTFSTRING);
    Client client(argv[1], std::atoll(argv[2]));

    _lu__get_USCOREinstall_USCOREfiles_USCOREinformation treeRequest;
    _lu__get_USCOREinstall_USCOREfiles_USCOREinformationResponse treeResponse;
    // A failed listing ends the program with status 1, since there is no tree to walk.
    if (lister.get_USCOREinstall_USCOREfiles_USCOREinformation(&treeRequest, treeResponse)
        != SOAP_OK) {
        const char *text = lister.soap->fault ? *soap_faultstring(lister.soap) : nullptr;
        std::printf("fault get_install_files_information %s\n", text ? text : "(no faultstring)");
        return 1;
    }
    // A response with no root walks nothing and prints no file or dir lines.
    if (lu__dir_USCOREinfo *root =
            treeResponse.get_USCOREinstall_USCOREfiles_USCOREinformationResult)
        client.walk(*root);

    // Demo false and firm level 0 are parameters that the gSOAP test service refuses, so against
    // it this prints a get_live_update_version fault line.
    _lu__get_USCORElive_USCOREupdate_USCOREversion versionRequest;
    versionRequest.demo = false;
    versionRequest.firm_USCORElevel = 0;
    _lu__get_USCORElive_USCOREupdate_USCOREversionResponse versionResponse;
    if (client.proxy.get_USCORElive_USCOREupdate_USCOREversion(&versionRequest, versionResponse)
        != SOAP_OK)
        client.fault("get_live_update_version");

    // A name that climbs out of the served folder. Only a fault is printed; a successful call
    // prints nothing.
    std::string outside = "..\\outside.txt";
    _lu__get_USCOREstream streamRequest;
    streamRequest.file_USCOREname = &outside;
    streamRequest.offset = 0;
    streamRequest.count = 100;
    _lu__get_USCOREstreamResponse streamResponse;
    if (client.proxy.get_USCOREstream(&streamRequest, streamResponse) != SOAP_OK)
        client.fault("get_stream");
    // Returns 0 even after fault lines, since faults are findings for the test to compare.
    return 0;
}
