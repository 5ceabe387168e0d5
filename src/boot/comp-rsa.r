Tovra [
    Title: "RSA Encryption"
    Name: rsa
    Version: 1.0.0
    Date: 13-Dec-2026
]

rsa-make-key: native [
    "Creates a key object for RSA"
]

rsa-generate-key: native [
    "Creates a new private/public key pair"
    obj [object!] "The RSA key object"
    length [integer!] "Length of the modulus in bits"
    generator [integer!] "The public exponent"
]

rsa-encrypt: native [
    "Encrypts or decrypts some data"
    obj [object!] "The RSA key object"
    data [binary!] "The data"
    /decrypt "Decrypts the data"
    /private "Uses the private key"
    /padding "Chooses the padding"
    padding-type [word! none!] "pkcs1, oaep, ssl or none"
]
