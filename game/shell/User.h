#pragma once
// User: the logged-in player, one shared instance, loaded from and saved to the preference store.

#include <string>

#include "engine/core/ref.hpp"

/// Whether the player is logged in.
enum class LoginStatus { LoggedOut = 0, LoggedIn = 1 };

/// How the player logged in; None after logging out from the settings screen while logged out.
enum class UserLogin { Facebook = 0, Guest = 1, None = 2 };

class User : public engine::Ref {
public:
    /// The shared record, created on first use with numbers 0, flags false and strings empty.
    static User* shared();
    /// Drops the shared record (tests start each case from a fresh one).
    static void purgeShared();

    ~User() override = default;
    virtual bool getUserLoginStatus() const { return loginStatus_; }
    virtual void setUserLoginStatus(bool status) { loginStatus_ = status; }
    virtual int getuserLoginType() const { return loginType_; }
    virtual void setuserLoginType(int type) { loginType_ = type; }
    virtual bool getUserLoginWithFacebook() const { return loginWithFacebook_; }
    virtual void setUserLoginWithFacebook(bool flag) { loginWithFacebook_ = flag; }
    virtual int getUserID() const { return userId_; }
    virtual void setUserID(int id) { userId_ = id; }
    virtual std::string getUserName() const { return userName_; }
    virtual void setUserName(std::string name) { userName_ = std::move(name); }
    virtual std::string getUserEmailID() const { return emailId_; }
    virtual void setUserEmailID(std::string email) { emailId_ = std::move(email); }
    virtual std::string getUserDeviceToken() const { return deviceToken_; }
    virtual void setUserDeviceToken(std::string token) { deviceToken_ = std::move(token); }
    virtual std::string getUserFacebookId() const { return facebookId_; }
    virtual void setUserFacebookId(std::string id) { facebookId_ = std::move(id); }
    virtual std::string getCountryCode() const { return countryCode_; }
    virtual void setCountryCode(std::string code) { countryCode_ = std::move(code); }

    /// Loads the record from the store (the country code is not loaded).
    void getUserDetails();
    /// Stores the record, then reloads it so the record matches the store.
    void setUserDetails(LoginStatus status, int userId, UserLogin loginType, const std::string& name,
                        const std::string& emailId, const std::string& deviceToken,
                        const std::string& facebookId, const std::string& countryCode);
    /// Kept for callers; prints nothing (the record holds personal data).
    void printUserDetails() const {}

private:
    User() = default;

    bool loginStatus_ = false;
    int loginType_ = 0;
    bool loginWithFacebook_ = false;
    int userId_ = 0;
    std::string userName_;
    std::string emailId_;
    std::string deviceToken_;
    std::string facebookId_;
    std::string countryCode_;
};
