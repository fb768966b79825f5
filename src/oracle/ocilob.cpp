#include "oracle/ocistmt.h"

// ---- LOB locators -----------------------------------------------------------------

TOCILobLocator::TOCILobLocator(TOCIService *service, ub4 type, void *locator, bool owns)
    : TOCIDescriptor(service, type, locator, owns), m_service(service)
{
}

TOCILobLocator::TOCILobLocator(TOCIService *service, ub4 type)
    : TOCIDescriptor(service, type), m_service(service)
{
}

void TOCILobLocator::Assign(TOCILobLocator *source)
{
    OCILobLocator *dest = locator();
    Check("OCILobAssign", OCIApi().OCILobAssign(static_cast<OCIEnv *>(environment()->handle()),
                                                errorHandle(), source->locator(), &dest));
    if (dest != locator())
        setHandle(dest, ownsHandle());
}

void TOCILobLocator::Open(bool readOnly)
{
    if (OCIClientVersion() < kOCIVersion81) {
        if (isFile())
            Check("OCILobFileOpen", OCIApi().OCILobFileOpen(m_service->ociSvc(), errorHandle(),
                                                            locator(), OCI_FILE_READONLY));
        return;
    }
    Check("OCILobOpen", OCIApi().OCILobOpen(m_service->ociSvc(), errorHandle(), locator(),
                                            readOnly ? OCI_LOB_READONLY : OCI_LOB_READWRITE));
}

void TOCILobLocator::Close()
{
    if (OCIClientVersion() < kOCIVersion81) {
        if (isFile())
            Check("OCILobFileClose",
                  OCIApi().OCILobFileClose(m_service->ociSvc(), errorHandle(), locator()));
        return;
    }
    Check("OCILobClose", OCIApi().OCILobClose(m_service->ociSvc(), errorHandle(), locator()));
}

int TOCILobLocator::IsOpen()
{
    boolean flag = 0;
    if (OCIClientVersion() < kOCIVersion81) {
        if (!isFile())
            return -1;
        Check("OCILobFileIsOpen",
              OCIApi().OCILobFileIsOpen(m_service->ociSvc(), errorHandle(), locator(), &flag));
        return flag ? 1 : 0;
    }
    Check("OCILobIsOpen",
          OCIApi().OCILobIsOpen(m_service->ociSvc(), errorHandle(), locator(), &flag));
    return flag ? 1 : 0;
}

ub4 TOCILobLocator::Length()
{
    ub4 length = 0;
    Check("OCILobGetLength",
          OCIApi().OCILobGetLength(m_service->ociSvc(), errorHandle(), locator(), &length));
    return length;
}

bool TOCILobLocator::IsInit()
{
    boolean flag = 0;
    Check("OCILobLocatorIsInit",
          OCIApi().OCILobLocatorIsInit(static_cast<OCIEnv *>(environment()->handle()),
                                       errorHandle(), locator(), &flag));
    return flag != 0;
}

ub4 TOCILobLocator::Read(ub4 offset, void *buffer, ub4 amount, ub4 bufferLength)
{
    ub4 n = amount;
    const sword status =
        OCIApi().OCILobRead(m_service->ociSvc(), errorHandle(), locator(), &n, offset, buffer,
                            bufferLength, nullptr, nullptr, 0, SQLCS_IMPLICIT);
    if (status != OCI_NO_DATA)
        Check("OCILobRead", status);
    return status == OCI_NO_DATA ? 0 : n;
}

ub4 TOCILobLocator::Write(ub4 offset, const void *buffer, ub4 amount)
{
    ub4 n = amount;
    Check("OCILobWrite", OCIApi().OCILobWrite(m_service->ociSvc(), errorHandle(), locator(), &n,
                                              offset, const_cast<void *>(buffer), amount,
                                              OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT));
    return n;
}

void TOCILobLocator::Trim(ub4 length)
{
    Check("OCILobTrim", OCIApi().OCILobTrim(m_service->ociSvc(), errorHandle(), locator(), length));
}
