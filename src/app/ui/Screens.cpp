/*
 * Registers each screen class the menu can open under its class name, using one template that
 * wraps new Screen(parent) as the factory. It also connects the voucher cancellation screens to
 * the query screens' line detail dialogs. RegisterScreens has to run before any screen is opened
 * by name, since ScreenRegistry::create returns nullptr for a name that was never added.
 */
#include "app/ui/Screens.h"

#include "app/ui/ScreenRegistry.h"
#include "maintenance/ui/TDatabaselogin.h"
#include "maintenance/ui/TfrmNdjs.h"
#include "maintenance/ui/Tfrmbackup.h"
#include "maintenance/ui/Tfrmrestore.h"
#include "personnel/ui/TFrmRsbdRytb.h"
#include "personnel/ui/TfrmDwdd.h"
#include "personnel/ui/Tfrmrylb.h"
#include "policy/ui/PolicyListScreens.h"
#include "policy/ui/TGdxtcs.h"
#include "queries/ui/TfrmMzmxqkcx.h"
#include "queries/ui/TFrmCBDWRYQK.h"
#include "queries/ui/TfrmMzqkcx.h"
#include "queries/ui/TfrmZymxqkcx.h"
#include "queries/ui/TfrmZyqkcx.h"
#include "queries/ui/Tfrmdesignreport.h"
#include "queries/ui/Tfrmjszhqk.h"
#include "queries/ui/TfrmJjzcfx.h"
#include "refdata/ui/CodeTableScreens.h"
#include "refdata/ui/TFrmSjlrYlxm.h"
#include "refdata/ui/TdwFrm.h"
#include "refdata/ui/TfrmDdyljg.h"
#include "refdata/ui/TgrFrm.h"
#include "users/ui/TFrmCzrz.h"
#include "users/ui/TFrmYhgl.h"
#include "users/ui/UserDialogs.h"
#include "vouchers/ui/TfrmMzbx.h"
#include "vouchers/ui/TfrmZybx.h"
#include "vouchers/ui/VoucherCancelScreens.h"

namespace {
// The name is given as a string beside the type, and screens are found only by that string, so it
// must match the class name the menu item uses; nothing checks it against Screen.
template <typename Screen> void screen(const char* className)
{
    ScreenRegistry::add(QString::fromLatin1(className),
                        [](QWidget* parent) { return new Screen(parent); });
}
} // namespace

void RegisterScreens()
{
    // Each name is added once here; a second add of the same name would keep the last factory,
    // since the registry's hash insert replaces it.
    screen<TGdxtcs>("TGdxtcs");
    screen<TNdxtcs>("TNdxtcs");
    screen<TfrmQfbz>("TfrmQfbz");
    screen<Tfrmbxbl>("Tfrmbxbl");
    screen<TdwFrm>("TdwFrm");
    screen<TgrFrm>("TgrFrm");
    screen<TFrmSjlrYlxm>("TFrmSjlrYlxm");
    screen<TFrmKhlxgl>("TFrmKhlxgl");
    screen<TFrmyylxgl>("TFrmyylxgl");
    screen<TFrmfylxgl>("TFrmfylxgl");
    screen<TfrmDdyljg>("TfrmDdyljg");
    screen<Tfrmdesignreport>("Tfrmdesignreport");
    screen<TfrmZyqkcx>("TfrmZyqkcx");
    screen<TfrmMzqkcx>("TfrmMzqkcx");
    screen<TFrmCBDWRYQK>("TFrmCBDWRYQK");
    screen<Tfrmjszhqk>("Tfrmjszhqk");
    screen<TfrmJjzcfx>("TfrmJjzcfx");
    screen<TFrmYhgl>("TFrmYhgl");
    screen<TUpdatePwd>("TUpdatePwd");
    screen<TFrmCzrz>("TFrmCzrz");
    screen<TfrmZybx>("TfrmZybx");
    screen<TfrmMzbx>("TfrmMzbx");
    screen<TfrmZydjcx>("TfrmZydjcx");
    screen<TfrmMzDjCx>("TfrmMzDjCx");
    screen<TfrmMzDjCxHy>("TfrmMzDjCxHy");
    screen<TfrmZydjcxHy>("TfrmZydjcxHy");
    screen<TFrmRsbdRytb>("TFrmRsbdRytb");
    screen<TfrmDwdd>("TfrmDwdd");
    screen<Tfrmrylb>("Tfrmrylb");
    screen<TfrmNdjs>("TfrmNdjs");
    screen<Tfrmbackup>("Tfrmbackup");
    screen<Tfrmrestore>("Tfrmrestore");
    screen<TDatabaselogin>("TDatabaselogin");
    // the cancellation screens show a voucher's lines in the query screens' line detail
    VoucherCancelScreen::setLineDetail(
        [](QWidget* parent, VoucherCancelScreen::Kind kind, qint64 lsh) {
            // Kind::General opens the TfrmZymxqkcx detail, and every other kind opens
            // TfrmMzmxqkcx. Both are built on the stack with the voucher's lsh and destroyed when
            // exec returns.
            if (kind == VoucherCancelScreen::Kind::General) {
                TfrmZymxqkcx detail(lsh, parent);
                detail.exec();
            } else {
                TfrmMzmxqkcx detail(lsh, parent);
                detail.exec();
            }
        });
}
