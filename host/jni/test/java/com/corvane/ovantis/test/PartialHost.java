// A host activity that lacks most of what the game calls: a getter, a method with another
// signature, one that is not static, one that throws, and only one of the native methods.
package com.corvane.ovantis.test;

public final class PartialHost {
    public static int throwsCalled = 0;

    public static String getDeviceID() { return "partial-device"; }
    public static String getAndroidID() {
        ++throwsCalled;
        throw new IllegalStateException("no id here");
    }
    public String getBundleID() { return "not static"; }
    public static int isConnected() { return 0; }
    public static void purchaseProduct(String productId) {}
    public static void scheduleNotification(int id, int seconds, String title, String body) {}
    public static void restoreProduct() { throw new UnsupportedOperationException("no billing"); }

    public static native void onPurchaseFailed(int code);
}
