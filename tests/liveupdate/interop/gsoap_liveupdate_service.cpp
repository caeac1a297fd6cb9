// The live-update service as gSOAP builds it from liveUpdate.wsdl, for the interoperability
// test. Every operation checks the parameters the test sends and answers fixed values the test
// expects (see tst_interop.cpp), so that both directions of the encoding meet a foreign stack.
// Listens on 127.0.0.1, any free port, and prints "listening on URL".

#include "liveUpdateSoap.nsmap"
#include "soapliveUpdateSoapService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The firm level that every checked call must send, together with demo true.
constexpr int FirmLevel = 7;
constexpr time_t Dt = 1704164645; // 2024-01-02T03:04:05Z
// The length of velmar.exe, used alike in the listing, in get_stream_length and as the end of
// get_stream's data.
constexpr int StreamSize = 200000;

// Allocates the string in the soap context so that it lives until destroy() after the reply is
// written.
std::string *text(soap *s, const std::string &value)
{
    std::string *managed = soap_new_std__string(s);
    *managed = value;
    return managed;
}

// Copies value into soap-managed memory. The size, not a terminator, gives the length, so zero
// bytes inside survive, as in "\0\1\2" below.
xsd__base64Binary *bytes(soap *s, const std::string &value)
{
    auto *b = soap_new_xsd__base64Binary(s);
    b->__ptr = static_cast<unsigned char *>(soap_malloc(s, value.size() + 1));
    std::memcpy(b->__ptr, value.data(), value.size());
    b->__size = static_cast<int>(value.size());
    return b;
}

// An absent element reads as "<absent>", which no check accepts, so a missing parameter is refused
// like a wrong one.
std::string str(const std::string *value)
{
    return value ? *value : std::string("<absent>");
}

// Byte i of the streamed file. For example, i = 1000 gives 7000 ^ 1 = 7001, and its low byte 0x59
// is kept.
char streamByte(long long i)
{
    return static_cast<char>((i * 7) ^ (i >> 9)); // as TestSupport::pattern()
}

lu__file_USCOREinformation *file(soap *s, const std::string &name, long long length)
{
    auto *f = soap_new_lu__file_USCOREinformation(s);
    f->file_USCOREname = text(s, name);
    f->length = length;
    return f;
}

// Each override fills out with values allocated in the soap context, then returns SOAP_OK or a
// fault code. Several fill out before their check, and a failed check returns a sender fault.
class Service : public liveUpdateSoapService
{
public:
    using liveUpdateSoapService::liveUpdateSoapService;

    // Refuses a request whose parameters are not the ones the test sends.
    int check(bool ok, const std::string &what)
    {
        // soap_senderfault marks the request as the caller's error and returns the fault code that
        // serve() sends. what names the operation or field, so the fault text points at it.
        return ok ? SOAP_OK : soap_senderfault(("unexpected parameters: " + what).c_str(), nullptr);
    }
    int checkDemoFirm(bool demo, int firm)
    {
        return check(demo && firm == FirmLevel, "demo/firm_level");
    }

    int send_USCOREemail(_lu__send_USCOREemail *in, _lu__send_USCOREemailResponse &) override
    {
        // customerNumb "fault" yields a receiver fault, the server-side kind, so the client's
        // handling of both kinds can be tested.
        if (str(in->customerNumb) == "fault")
            return soap_receiverfault("The e-mail cannot be sent now.", nullptr);
        // The expected text carries CRLF and <&>, which must survive XML escaping in both
        // directions. ip_host must be present and empty.
        return check(str(in->customerNumb) == "C-1" && str(in->email) == "a@b.c"
                         && str(in->osnovanie) == "\xd0\xbe\xd1\x81\xd0\xbd"
                         && str(in->text) == "line 1\r\nline 2 <&>" && str(in->ip_USCOREhost) == "",
                     "send_email " + str(in->text));
    }
    int get_USCORElive_USCOREupdate_USCOREpatches_USCOREinfo(
        _lu__get_USCORElive_USCOREupdate_USCOREpatches_USCOREinfo *in,
        _lu__get_USCORElive_USCOREupdate_USCOREpatches_USCOREinfoResponse &out) override
    {
        auto *array = soap_new_lu__ArrayOfLive_USCOREupdate_USCOREpatches_USCOREinfo(soap);
        auto *patch = soap_new_lu__live_USCOREupdate_USCOREpatches_USCOREinfo(soap);
        patch->file_USCOREname = text(soap, "a.exe");
        patch->folder = text(soap, "Bin");
        // A version above 2^31 checks that 64-bit integers cross intact.
        patch->version_USCOREcontrol = 5000000000LL;
        patch->file_USCOREtype_USCOREid = 3;
        array->live_USCOREupdate_USCOREpatches_USCOREinfo = {
            patch, soap_new_lu__live_USCOREupdate_USCOREpatches_USCOREinfo(soap)};
        out.get_USCORElive_USCOREupdate_USCOREpatches_USCOREinfoResult = array;
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    lu__ArrayOfLive_USCOREupdate_USCOREversion_USCOREscripts *scripts(time_t dt)
    {
        auto *array = soap_new_lu__ArrayOfLive_USCOREupdate_USCOREversion_USCOREscripts(soap);
        auto *script = soap_new_lu__live_USCOREupdate_USCOREversion_USCOREscripts(soap);
        script->id = 1;
        script->category = 2;
        script->name = text(soap, "n");
        script->version_USCOREcontrol = 3;
        script->create_USCOREdate = dt;
        script->pcname = text(soap, "PC");
        // Three bytes, one of them zero, check binary content through base64.
        script->script = bytes(soap, std::string("\0\1\2", 3));
        script->deleterow = 1;
        array->live_USCOREupdate_USCOREversion_USCOREscripts = {script};
        return array;
    }
    int get_USCORElive_USCOREupdate_USCOREversion_USCOREscripts(
        _lu__get_USCORElive_USCOREupdate_USCOREversion_USCOREscripts *in,
        _lu__get_USCORElive_USCOREupdate_USCOREversion_USCOREscriptsResponse &out) override
    {
        // The given dt is echoed back as create_date, so one round trip checks both the client's
        // date writing and its reading.
        out.get_USCORElive_USCOREupdate_USCOREversion_USCOREscriptsResult = scripts(in->dt);
        return check(in->dt == Dt && in->demo && in->firm_USCORElevel == FirmLevel, "dt");
    }
    int get_USCORElive_USCOREupdate_USCOREmetadata(
        _lu__get_USCORElive_USCOREupdate_USCOREmetadata *in,
        _lu__get_USCORElive_USCOREupdate_USCOREmetadataResponse &out) override
    {
        auto *array = soap_new_lu__ArrayOfLive_USCOREupdate_USCOREmetadata(soap);
        auto *item = soap_new_lu__live_USCOREupdate_USCOREmetadata(soap);
        item->id = 4;
        item->script_USCOREtype = 5;
        item->script_USCOREname = text(soap, "m");
        item->script_USCOREmetadata = bytes(soap, "xyz");
        array->live_USCOREupdate_USCOREmetadata = {item};
        out.get_USCORElive_USCOREupdate_USCOREmetadataResult = array;
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    int get_USCORElive_USCOREupdate_USCORElive_USCOREupdate_USCOREstore_USCOREproc(
        _lu__get_USCORElive_USCOREupdate_USCORElive_USCOREupdate_USCOREstore_USCOREproc *in,
        _lu__get_USCORElive_USCOREupdate_USCORElive_USCOREupdate_USCOREstore_USCOREprocResponse
            &out) override
    {
        auto *array = soap_new_lu__ArrayOfLive_USCOREupdate_USCOREstore_USCOREproc(soap);
        auto *item = soap_new_lu__live_USCOREupdate_USCOREstore_USCOREproc(soap);
        item->id = 6;
        item->store_USCOREname = text(soap, "p");
        item->store_USCOREsource = bytes(soap, "src");
        // An empty binary value, as distinct from an absent one.
        item->store_USCOREempty_USCOREsource = bytes(soap, "");
        array->live_USCOREupdate_USCOREstore_USCOREproc = {item};
        out.get_USCORElive_USCOREupdate_USCORElive_USCOREupdate_USCOREstore_USCOREprocResult =
            array;
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    int get_USCORElive_USCOREupdate_USCORElive_USCOREupdate_USCOREtrigers(
        _lu__get_USCORElive_USCOREupdate_USCORElive_USCOREupdate_USCOREtrigers *in,
        _lu__get_USCORElive_USCOREupdate_USCORElive_USCOREupdate_USCOREtrigersResponse &) override
    {
        // Leaves the response empty, so the client meets an operation with no result element.
        return checkDemoFirm(in->demo, in->firm_USCORElevel); // no result element at all
    }
    int get_USCORElive_USCOREupdate_USCOREversion_USCOREscripts_USCORE2(
        _lu__get_USCORElive_USCOREupdate_USCOREversion_USCOREscripts_USCORE2 *in,
        _lu__get_USCORElive_USCOREupdate_USCOREversion_USCOREscripts_USCORE2Response &out) override
    {
        // An empty array, unlike a missing one, tests a result element with no items.
        out.get_USCORElive_USCOREupdate_USCOREversion_USCOREscripts_USCORE2Result =
            soap_new_lu__ArrayOfLive_USCOREupdate_USCOREversion_USCOREscripts(soap);
        return check(in->dt == Dt && in->demo && in->firm_USCORElevel == FirmLevel, "dt");
    }
    int get_USCORElive_USCOREupdate_USCOREversion(
        _lu__get_USCORElive_USCOREupdate_USCOREversion *in,
        _lu__get_USCORElive_USCOREupdate_USCOREversionResponse &out) override
    {
        // 6.25 is exactly representable in binary, so the double compares equal after the round
        // trip.
        out.get_USCORElive_USCOREupdate_USCOREversionResult = 6.25;
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    int get_USCOREactual_USCORElive_USCOREupdate_USCOREfile(
        _lu__get_USCOREactual_USCORElive_USCOREupdate_USCOREfile *in,
        _lu__get_USCOREactual_USCORElive_USCOREupdate_USCOREfileResponse &out) override
    {
        auto *update = soap_new_lu__update_USCOREfile_USCOREinformation(soap);
        update->file = bytes(soap, "QQ");
        update->control_USCOREversion = 9;
        update->file_USCOREname = text(soap, "f.zip");
        out.get_USCOREactual_USCORElive_USCOREupdate_USCOREfileResult = update;
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    int get_USCOREactual_USCORElive_USCOREupdate_USCOREcontrol_USCOREversion(
        _lu__get_USCOREactual_USCORElive_USCOREupdate_USCOREcontrol_USCOREversion *in,
        _lu__get_USCOREactual_USCORElive_USCOREupdate_USCOREcontrol_USCOREversionResponse &out)
        override
    {
        // A negative value beyond 32 bits tests both the sign and the width.
        out.get_USCOREactual_USCORElive_USCOREupdate_USCOREcontrol_USCOREversionResult =
            -9000000000LL;
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    int get_USCORElive_USCOREupdate_USCOREnew_USCOREfile(
        _lu__get_USCORElive_USCOREupdate_USCOREnew_USCOREfile *in,
        _lu__get_USCORElive_USCOREupdate_USCOREnew_USCOREfileResponse &out) override
    {
        // Echoes folder and name joined by a backslash, for example Bin\a.exe, so the client's
        // test can check what it sent.
        out.get_USCORElive_USCOREupdate_USCOREnew_USCOREfileResult =
            bytes(soap, str(in->folder) + "\\" + str(in->file_USCOREname));
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    int set_USCORElive_USCOREupdate_USCOREfirm_USCOREinformation(
        _lu__set_USCORElive_USCOREupdate_USCOREfirm_USCOREinformation *in,
        _lu__set_USCORElive_USCOREupdate_USCOREfirm_USCOREinformationResponse &) override
    {
        // Here demo must be false, unlike in the other checked calls, and more_mode -1 tests a
        // negative int.
        return check(str(in->customerNumb) == "C-1" && str(in->pc_USCOREname) == "PC-7"
                         && in->new_USCOREversion == 9000000000LL
                         && str(in->update_USCOREerrors) == "none" && !in->demo
                         && str(in->live_USCOREupdate_USCOREversion) == "6.0"
                         && in->more_USCOREmode == -1,
                     "set_live_update_firm_information");
    }
    int get_USCORElive_USCOREupdate_USCOREcontrol_USCOREversion(
        _lu__get_USCORElive_USCOREupdate_USCOREcontrol_USCOREversion *in,
        _lu__get_USCORElive_USCOREupdate_USCOREcontrol_USCOREversionResponse &out) override
    {
        out.get_USCORElive_USCOREupdate_USCOREcontrol_USCOREversionResult = 42;
        return checkDemoFirm(in->demo, in->firm_USCORElevel);
    }
    int stop_USCOREand_USCOREdelete_USCOREfile(
        _lu__stop_USCOREand_USCOREdelete_USCOREfile *in,
        _lu__stop_USCOREand_USCOREdelete_USCOREfileResponse &) override
    {
        // Only present.txt can be deleted; any other name gets a receiver fault naming it.
        if (str(in->file_USCOREname) != "present.txt")
            return soap_receiverfault(
                ("No file " + str(in->file_USCOREname) + " to delete.").c_str(), nullptr);
        return SOAP_OK;
    }
    int get_USCORElive_USCOREupdate_USCOREtimer(
        _lu__get_USCORElive_USCOREupdate_USCOREtimer *in,
        _lu__get_USCORElive_USCOREupdate_USCOREtimerResponse &out) override
    {
        // Answers without a check: 30 for demo and 60 otherwise, so both values of the flag show.
        out.get_USCORElive_USCOREupdate_USCOREtimerResult = in->demo ? 30 : 60;
        return SOAP_OK;
    }
    int get_USCOREstream(_lu__get_USCOREstream *in, _lu__get_USCOREstreamResponse &out) override
    {
        // Only velmar.exe is streamed; a negative offset or count is refused as the caller's
        // fault.
        if (str(in->file_USCOREname) != "velmar.exe" || in->offset < 0 || in->count < 0)
            return soap_senderfault("No such file.", nullptr);
        // At or past the end no result element is sent, and the client reads that as an empty
        // chunk.
        if (in->offset >= StreamSize)
            return SOAP_OK; // the end: no result element
        // The last chunk is cut at StreamSize: offset 196608 with count 65536 gives end 200000, so
        // 3392 bytes.
        const long long end = std::min<long long>(StreamSize, in->offset + in->count);
        std::string chunk;
        for (long long i = in->offset; i < end; ++i)
            chunk += streamByte(i);
        out.get_USCOREstreamResult = bytes(soap, chunk);
        return SOAP_OK;
    }
    lu__dir_USCOREinfo *tree()
    {
        // Builds the whole tree in the soap context, so it lives until the reply is written.
        auto *root = soap_new_lu__dir_USCOREinfo(soap);
        root->files = soap_new_lu__ArrayOfFile_USCOREinformation(soap);
        // LOGIN.GDB is listed, but get_stream_length accepts only velmar.exe, so asking for its
        // length faults.
        root->files->file_USCOREinformation = {file(soap, "LOGIN.GDB", 10),
                                               file(soap, "velmar.exe", StreamSize)};
        auto *bin = soap_new_lu__dir_USCOREinfo(soap);
        bin->name = text(soap, "Bin");
        bin->files = soap_new_lu__ArrayOfFile_USCOREinformation(soap);
        // The file in Bin is listed with its folder and a backslash in its name.
        bin->files->file_USCOREinformation = {file(soap, "Bin\\a.dll", 3)};
        // Empty has neither files nor directories, so a walker must accept both arrays missing.
        auto *empty = soap_new_lu__dir_USCOREinfo(soap);
        empty->name = text(soap, "Empty");
        root->directories = soap_new_lu__ArrayOfDir_USCOREinfo(soap);
        root->directories->dir_USCOREinfo = {bin, empty};
        return root;
    }
    int get_USCOREinstall_USCOREfiles_USCOREinformation(
        _lu__get_USCOREinstall_USCOREfiles_USCOREinformation *,
        _lu__get_USCOREinstall_USCOREfiles_USCOREinformationResponse &out) override
    {
        // The request has no parameters to check, and every call gets the same tree.
        out.get_USCOREinstall_USCOREfiles_USCOREinformationResult = tree();
        return SOAP_OK;
    }
    int get_USCOREprint_USCOREinstall_USCOREfiles_USCOREinformation(
        _lu__get_USCOREprint_USCOREinstall_USCOREfiles_USCOREinformation *,
        _lu__get_USCOREprint_USCOREinstall_USCOREfiles_USCOREinformationResponse &) override
    {
        // Nothing is set, so no result element is sent.
        return SOAP_OK; // absent: reads as an empty folder
    }
    int get_USCOREstream_USCORElength(_lu__get_USCOREstream_USCORElength *in,
                                      _lu__get_USCOREstream_USCORElengthResponse &out) override
    {
        // Any name other than velmar.exe is refused as the caller's fault.
        out.get_USCOREstream_USCORElengthResult = StreamSize;
        return check(str(in->file_USCOREname) == "velmar.exe", "file_name");
    }
    // Makes count items named by language plus index, for example "en0" and "en1" for "en" and 2,
    // each carried as binary.
    lu__ArrayOfPredefine_USCOREdatabase_USCOREinfo *databases(const std::string &language,
                                                              int count)
    {
        auto *array = soap_new_lu__ArrayOfPredefine_USCOREdatabase_USCOREinfo(soap);
        for (int i = 0; i < count; ++i) {
            auto *info = soap_new_lu__predefine_USCOREdatabase_USCOREinfo(soap);
            info->database_USCOREname = bytes(soap, language + std::to_string(i));
            info->database_USCOREinformation = bytes(soap, "info");
            array->predefine_USCOREdatabase_USCOREinfo.push_back(info);
        }
        return array;
    }
    int get_USCOREpredefine_USCOREdatabases_USCOREinfo(
        _lu__get_USCOREpredefine_USCOREdatabases_USCOREinfo *in,
        _lu__get_USCOREpredefine_USCOREdatabases_USCOREinfoResponse &out) override
    {
        // The plain operation lists one database and the fb4 one lists two, so the client's test
        // can tell which operation answered.
        out.get_USCOREpredefine_USCOREdatabases_USCOREinfoResult = databases(str(in->language), 1);
        return SOAP_OK;
    }
    int get_USCOREpredefine_USCOREdatabases_USCOREinfo_USCOREfb4(
        _lu__get_USCOREpredefine_USCOREdatabases_USCOREinfo_USCOREfb4 *in,
        _lu__get_USCOREpredefine_USCOREdatabases_USCOREinfo_USCOREfb4Response &out) override
    {
        out.get_USCOREpredefine_USCOREdatabases_USCOREinfo_USCOREfb4Result =
            databases(str(in->language), 2);
        return SOAP_OK;
    }
    lu__predefine_USCOREdatabase_USCOREdata *databaseData(const std::string &name,
                                                          const std::string &resolution,
                                                          bool onlyOptions,
                                                          const std::string &language)
    {
        auto *data = soap_new_lu__predefine_USCOREdatabase_USCOREdata(soap);
        // Echoes the three parameters joined by "|", for example "db|1024|en"; an absent one shows
        // as "<absent>".
        data->database_USCOREstream = bytes(soap, name + "|" + resolution + "|" + language);
        data->options_USCOREex = soap_new_lu__ArrayOfOptions_USCOREex_USCOREdata(soap);
        // With only_options_ex set, options_ex is an empty array rather than an absent one.
        if (!onlyOptions) {
            auto *option = soap_new_lu__options_USCOREex_USCOREdata(soap);
            option->file_USCOREstream = bytes(soap, "s");
            option->file_USCOREname = bytes(soap, "n");
            data->options_USCOREex->options_USCOREex_USCOREdata = {option};
        }
        return data;
    }
    int get_USCOREpredefine_USCOREdatabase_USCOREdata(
        _lu__get_USCOREpredefine_USCOREdatabase_USCOREdata *in,
        _lu__get_USCOREpredefine_USCOREdatabase_USCOREdataResponse &out) override
    {
        out.get_USCOREpredefine_USCOREdatabase_USCOREdataResult =
            databaseData(str(in->database_USCOREname), str(in->resolution),
                         in->only_USCOREoptions_USCOREex, str(in->language_USCORE));
        return SOAP_OK;
    }
    int get_USCOREpredefine_USCOREdatabase_USCOREdata_USCOREfb4(
        _lu__get_USCOREpredefine_USCOREdatabase_USCOREdata_USCOREfb4 *in,
        _lu__get_USCOREpredefine_USCOREdatabase_USCOREdata_USCOREfb4Response &out) override
    {
        // Answers exactly like the plain operation; only the operation on the wire differs.
        out.get_USCOREpredefine_USCOREdatabase_USCOREdata_USCOREfb4Result =
            databaseData(str(in->database_USCOREname), str(in->resolution),
                         in->only_USCOREoptions_USCOREex, str(in->language_USCORE));
        return SOAP_OK;
    }
};

} // namespace

int main()
{
    // UTF-8 strings pass through unchanged.
    Service service(SOAP_C_UTFSTRING);
    // Port 0 lets the system choose a free port, and 16 is the listen backlog.
    if (!soap_valid_socket(service.bind("127.0.0.1", 0, 16))) {
        service.soap_stream_fault(std::cerr);
        return 1;
    }
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // getsockname reads back the port the system chose, which is printed for the test to connect
    // to.
    getsockname(service.soap->master, reinterpret_cast<sockaddr *>(&address), &size);
    std::printf("listening on http://127.0.0.1:%d/ComunicationService/liveUpdate.asmx\n",
                ntohs(address.sin_port));
    // Flushing lets the test, which reads a pipe, see the line at once rather than when the buffer
    // fills.
    std::fflush(stdout);
    // Serves one connection at a time, and destroy() frees each request's soap-managed data before
    // the next accept. A failed accept ends the program with status 1.
    for (;;) {
        if (!soap_valid_socket(service.accept()))
            return 1;
        service.serve();
        service.destroy();
    }
}
