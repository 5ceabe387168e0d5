Tovra [
    Title: "DH/DSA Encryption"
    Name: dhdsa
    Version: 1.0.0
    Date: 13-Dec-2026
]

dh-make-key: native [
    "Creates a key object for DH."
    /generate "Generates the DH parameters"
    length [integer!] "Length of the prime in bits"
    generator [integer!] "The generator"
]

dh-generate-key: native [
    "Generates a new DH private/public key pair"
    obj [object!] "The DH key object"
]

dh-compute-key: native [
    "Computes the DH shared secret"
    obj [object!] "The DH key object"
    public-key [binary!] "The other party's public key"
]

dsa-make-key: native [
    "Creates a key object for DSA"
    /generate "Generates the DSA parameters"
    length [integer!] "Length of the prime in bits"
]

dsa-generate-key: native [
    "Generates a new DSA private/public key pair"
    obj [object!] "The DSA key object"
]

dsa-make-signature: native [
    "Creates a DSA signature"
    /sign "Signs the data"
    obj [object!] "The DSA key object"
    data [binary!] "The data (a digest) to sign"
]

dsa-verify-signature: native [
    "Verifies a DSA signature"
    obj [object!] "The DSA key object"
    data [binary!] "The data (a digest) that was signed"
    signature [object!] "The signature object"
]
